// SPDX-License-Identifier: MIT
#include "stand_in_shortener.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

namespace {

// Plays three link shortener protocols under one base path and redirects the short links they
// make. The ending of an API path selects the protocol, which shapes error replies; a fault may
// answer in place of the route, or reach the handler and bend its reply. The three handlers store
// long addresses in one table through shortLinkFor(), and follow() reads that table, so a link
// works the same whichever protocol made it. The origin has to be set before the first link is
// made, because it is written into the link.
const QByteArray kBasePath = "/shortener/v2/";

} // namespace

// Two tables, because short links lie outside the base path and are answered without faults. The
// routes keep a pointer to this object, which must therefore stay where it is.
StandInShortener::StandInShortener()
{
    m_api.add("POST", kBasePath + "shorten", this, &StandInShortener::shorten);
    m_api.add("GET", kBasePath + "create.php", this, &StandInShortener::createIsGd);
    m_api.add("GET", kBasePath + "api-create.php", this, &StandInShortener::createTinyUrl);
    m_links.add("GET", "/s/{...}", this, &StandInShortener::follow);
}

QByteArray StandInShortener::basePath()
{
    return kBasePath;
}

bool StandInShortener::isApiRequest(const StandInRequest &request) const
{
    // Goes by the prefix alone: an unknown path below it still counts as the API's, so it can meet
    // a fault and otherwise gets a 404 in a protocol's own form.
    return request.path.startsWith(kBasePath);
}

StandInAnswer StandInShortener::answerApi(const StandInRequest &request,
                                          const std::optional<StandInFault> &fault)
{
    // Settled before routing, since a played fault or an unmatched path needs an error in the
    // right form without any handler having run.
    const Protocol protocol = protocolOf(request);
    if (fault) {
        const auto errorOf = [protocol](int status, const QString &message) {
            return error(protocol, status, message);
        };
        // Returning here skips the handler, so no short link is stored for this request.
        if (auto instead = fault->answerInstead(request, errorOf))
            return *instead;
    }
    return m_api.answer(request, fault).value_or(error(protocol, 404, QStringLiteral("Not Found")));
}

std::optional<StandInAnswer> StandInShortener::answerLink(const StandInRequest &request) const
{
    return m_links.answer(request);
}

StandInShortener::Protocol StandInShortener::protocolOf(const StandInRequest &request)
{
    // The leading slash matters: "/api-create.php" ends with "-create.php" and does not match
    // here. Paths with neither ending, unknown ones included, fall to Classic.
    if (request.path.endsWith("/create.php"))
        return Protocol::IsGd;
    if (request.path.endsWith("/api-create.php"))
        return Protocol::TinyUrl;
    return Protocol::Classic;
}

StandInAnswer StandInShortener::error(Protocol protocol, int status, const QString &message)
{
    switch (protocol) {
    case Protocol::IsGd:
        // is.gd's codes: 1 a bad long address, 3 the rate limit, 4 anything else.
        return StandInAnswer::json(status, QJsonObject{{"errorcode", status == 400   ? 1
                                                                     : status == 429 ? 3
                                                                                     : 4},
                                                       {"errormessage", message}});
    case Protocol::TinyUrl:
        // The message is dropped: this protocol's error body is the same text for each status, and
        // only the status differs.
        return StandInAnswer{status, "Error", "text/plain; charset=utf-8"};
    case Protocol::Classic:
        break;
    }
    // The error_code is 10 whatever the status, which is why shorten() builds its reply for a
    // missing address itself.
    return StandInAnswer::json(status, QJsonObject{{"ok", false}, {"error_code", 10}, {"error", message}});
}

std::optional<QString> StandInShortener::longUrlOf(const StandInRequest &request)
{
    // Read from the query string for POST as well as GET; the body is not looked at. Full decoding
    // turns "%2F" into "/" and "%26" into "&", so a long address with parameters of its own comes
    // through whole if the client encoded it.
    const QString url =
        QUrlQuery(QString::fromUtf8(request.query)).queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded);
    // A missing parameter and an empty one are treated alike.
    if (url.isEmpty())
        return std::nullopt;
    return url;
}

QString StandInShortener::shortLinkFor(const QString &url)
{
    // The first link gets v1, the next v2, and the same address sent twice gets two codes. This
    // relies on entries never being removed: with v1 taken out of v1 and v2, the size of 1 would
    // give v2 again and overwrite it.
    const QString code = QStringLiteral("v%1").arg(m_shortLinks.size() + 1);
    m_shortLinks.insert(code, url);
    return m_origin.toString() + QStringLiteral("/s/") + code;
}

StandInAnswer StandInShortener::shorten(const StandInRequest &request, const QByteArrayList &,
                                        const std::optional<StandInFault> &fault)
{
    const std::optional<QString> url = longUrlOf(request);
    if (!url) {
        return StandInAnswer::json(
            400,
            QJsonObject{{"ok", false},
                        {"error_code", 1},
                        {"error", "No url parameter set. Make sure to add a url parameter to your request"}});
    }

    // Made before the fault is looked at, so a malformed reply still leaves a working link behind
    // and uses up a code.
    const QString shortLink = shortLinkFor(*url);
    // The parts are cut from the full link: one ending in "//HOST/s/v1" gives the code "v1" and
    // the short_link "HOST/s/v1", without the scheme.
    const QJsonObject result{
        {"code", shortLink.mid(shortLink.lastIndexOf(u'/') + 1)},
        {"short_link", shortLink.mid(shortLink.indexOf(u"//") + 2)},
        {"full_short_link", shortLink},
        {"original_link", *url},
    };

    const int status = fault && fault->status ? *fault->status : 201;
    // The list form wraps a sound result in an array, and the form without a result still says
    // "ok", so a client has to check the shape and not just the status.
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

StandInAnswer StandInShortener::createIsGd(const StandInRequest &request, const QByteArrayList &,
                                           const std::optional<StandInFault> &fault)
{
    const std::optional<QString> url = longUrlOf(request);
    if (!url)
        return error(Protocol::IsGd, 400, QStringLiteral("Please specify a URL to shorten."));

    const QString shortLink = shortLinkFor(*url);
    const int status = fault && fault->status ? *fault->status : 200;
    switch (fault ? fault->malformed : StandInFault::Malformed::None) {
    case StandInFault::Malformed::NotJson:
        // The text is the working link itself, so only the missing JSON makes this reply
        // malformed.
        return StandInAnswer{status, shortLink.toUtf8(), "text/plain; charset=utf-8"};
    case StandInFault::Malformed::JsonList:
        return StandInAnswer::json(status, QJsonArray{QJsonObject{{"shorturl", shortLink}}});
    case StandInFault::Malformed::NoResult:
        return StandInAnswer::json(status, QJsonObject{});
    default:
        break;
    }
    return StandInAnswer::json(status, QJsonObject{{"shorturl", shortLink}});
}

StandInAnswer StandInShortener::createTinyUrl(const StandInRequest &request, const QByteArrayList &,
                                              const std::optional<StandInFault> &fault)
{
    const std::optional<QString> url = longUrlOf(request);
    // The empty message is of no account, as error() ignores it for this protocol.
    if (!url)
        return error(Protocol::TinyUrl, 400, QString());

    const QString shortLink = shortLinkFor(*url);
    const int status = fault && fault->status ? *fault->status : 200;
    // Every kind of malformed reply is the same here: a text that is no address.
    if (fault && fault->malformed != StandInFault::Malformed::None)
        return StandInAnswer{status, "<html><body>Service busy</body></html>", "text/html; charset=utf-8"};
    return StandInAnswer{status, shortLink.toUtf8(), "text/plain; charset=utf-8"};
}

StandInAnswer StandInShortener::follow(const StandInRequest &, const QByteArrayList &captures,
                                       const std::optional<StandInFault> &) const
{
    // Captures arrive percent-encoded while the table's keys are plain, so "v%31" finds v1 too.
    const auto it = m_shortLinks.constFind(QUrl::fromPercentEncoding(captures.at(0)));
    if (it == m_shortLinks.constEnd())
        return StandInAnswer{404, "Not Found", "text/plain; charset=utf-8"};
    // Encoded because a header needs plain ASCII: a space in the stored address goes out as "%20".
    return StandInAnswer{302, {}, {}, {{"Location", QUrl(*it).toEncoded()}}};
}
