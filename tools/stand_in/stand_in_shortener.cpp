// SPDX-License-Identifier: MIT
#include "stand_in_shortener.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

namespace {

const QByteArray kBasePath = "/shortener/v2/";

} // namespace

StandInShortener::StandInShortener()
{
    m_api.add("POST", kBasePath + "shorten", this, &StandInShortener::shorten);
    m_links.add("GET", "/s/{...}", this, &StandInShortener::follow);
}

QByteArray StandInShortener::basePath()
{
    return kBasePath;
}

bool StandInShortener::isApiRequest(const StandInRequest &request) const
{
    return request.path.startsWith(kBasePath);
}

StandInAnswer StandInShortener::answerApi(const StandInRequest &request,
                                          const std::optional<StandInFault> &fault)
{
    if (fault) {
        const auto errorOf = [](int status, const QString &message) {
            return error(status, 10, message);
        };
        if (auto instead = fault->answerInstead(request, errorOf))
            return *instead;
    }
    return m_api.answer(request, fault).value_or(error(404, 0, QStringLiteral("Not Found")));
}

std::optional<StandInAnswer> StandInShortener::answerLink(const StandInRequest &request) const
{
    return m_links.answer(request);
}

StandInAnswer StandInShortener::error(int status, int code, const QString &message)
{
    return StandInAnswer::json(status, QJsonObject{{"ok", false}, {"error_code", code}, {"error", message}});
}

StandInAnswer StandInShortener::shorten(const StandInRequest &request, const QByteArrayList &,
                                        const std::optional<StandInFault> &fault)
{
    const QString url =
        QUrlQuery(QString::fromUtf8(request.query)).queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded);
    if (url.isEmpty())
        return error(
            400, 1, QStringLiteral("No url parameter set. Make sure to add a url parameter to your request"));

    const QString code = QStringLiteral("v%1").arg(m_shortLinks.size() + 1);
    m_shortLinks.insert(code, url);
    const QString shortLink = m_origin.toString() + QStringLiteral("/s/") + code;
    const QJsonObject result{
        {"code", code},
        {"short_link", shortLink.mid(shortLink.indexOf(u"//") + 2)},
        {"full_short_link", shortLink},
        {"original_link", url},
    };

    const int status = fault && fault->status ? *fault->status : 201;
    switch (fault ? fault->malformed : StandInFault::Malformed::None) {
    case StandInFault::Malformed::NotJson:
        return StandInAnswer{status, "Created", "text/plain; charset=utf-8"};
    case StandInFault::Malformed::JsonList:
        return StandInAnswer::json(status, QJsonArray{QJsonObject{{"result", result}}});
    case StandInFault::Malformed::NoResult:
        return StandInAnswer::json(status, QJsonObject{{"ok", true}});
    default:
        break;
    }
    return StandInAnswer::json(status, QJsonObject{{"ok", true}, {"result", result}});
}

StandInAnswer StandInShortener::follow(const StandInRequest &, const QByteArrayList &captures,
                                       const std::optional<StandInFault> &) const
{
    const auto it = m_shortLinks.constFind(QUrl::fromPercentEncoding(captures.at(0)));
    if (it == m_shortLinks.constEnd())
        return StandInAnswer{404, "Not Found", "text/plain; charset=utf-8"};
    return StandInAnswer{302, {}, {}, {{"Location", QUrl(*it).toEncoded()}}};
}
