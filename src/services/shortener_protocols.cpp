// SPDX-License-Identifier: MIT
#include "services/shortener_protocols.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "platform/network_errors.h"
#include "services/web_link.h"

namespace {

// Enough of a refusal's text to say what it was, short enough for a log line and a toast.
constexpr qsizetype kQuotedLength = 120;

void requireCreated(int status)
{
    ShortenerProtocols::requireSuccess(status);
    if (status != 201)
        throw ReplyError(QString::number(status), status);
}

std::optional<QString> readClassic(int, const QByteArray &body)
{
    return ShortenerProtocols::classicLink(body);
}

std::optional<QString> readIsGd(int status, const QByteArray &body)
{
    return ShortenerProtocols::isGdLink(status, body);
}

std::optional<QString> readTinyUrl(int status, const QByteArray &body)
{
    return ShortenerProtocols::tinyUrlLink(status, body);
}

using namespace Qt::StringLiterals;

const ShortenerProtocols::Protocol kClassic{"POST",          "shorten?url="_L1, "Post Request Failed."_L1,
                                            &requireCreated, &readClassic,      false};
// The service explains a refusal in the body, whatever the status says: the reader judges both.
const ShortenerProtocols::Protocol kIsGd{
    "GET", "create.php?format=json&url="_L1, "Get Request Failed."_L1, nullptr, &readIsGd, true};
const ShortenerProtocols::Protocol kTinyUrl{
    "GET", "api-create.php?url="_L1, "Get Request Failed."_L1, nullptr, &readTinyUrl, true};

} // namespace

const ShortenerProtocols::Protocol *ShortenerProtocols::of(ShortenerProtocol protocol)
{
    switch (protocol) {
    case ShortenerProtocol::Classic:
        return &kClassic;
    case ShortenerProtocol::IsGd:
        return &kIsGd;
    case ShortenerProtocol::TinyUrl:
        return &kTinyUrl;
    case ShortenerProtocol::None:
        return nullptr;
    }
    Q_UNREACHABLE();
}

QString ShortenerProtocols::isGdLink(int status, const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonObject reply = document.object();
    if (reply.contains(QLatin1String("errorcode"))) {
        const QString message = reply.value(QLatin1String("errormessage")).toString().trimmed();
        throw ReplyError(QStringLiteral("The link shortener gave no short link: %1 (error code %2)")
                             .arg(message.isEmpty() ? QStringLiteral("no reason given") : message,
                                  reply.value(QLatin1String("errorcode")).toVariant().toString()),
                         status);
    }
    requireSuccess(status);
    if (!document.isObject())
        throw ReplyError(
            QStringLiteral("The link shortener's reply could not be read: it is not a JSON object"), status);
    const QString link = reply.value(QLatin1String("shorturl")).toString().trimmed();
    if (!isWebAddress(link))
        throw ReplyError(QStringLiteral("The link shortener's reply could not be read: it has no short link"),
                         status);
    return link;
}

QString ShortenerProtocols::tinyUrlLink(int status, const QByteArray &body)
{
    const QString text = QString::fromUtf8(body).trimmed();
    const auto quoted = [&] {
        const QString line = text.simplified();
        return line.isEmpty()
                   ? QStringLiteral("an empty reply")
                   : u'"' + (line.size() > kQuotedLength ? line.left(kQuotedLength) + u'…' : line) + u'"';
    };
    // The service says why in its text, if anywhere.
    if (status < 200 || status > 299) {
        throw ReplyError(
            QStringLiteral("The link shortener refused the request (%1): %2").arg(status).arg(quoted()),
            status);
    }
    if (!isWebAddress(text)) {
        throw ReplyError(QStringLiteral("The link shortener's reply could not be read: %1 is no web address")
                             .arg(quoted()),
                         status);
    }
    return text;
}

std::optional<QString> ShortenerProtocols::classicLink(const QByteArray &body)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw ReplyError(QStringLiteral("The link shortener's reply could not be read: it is not JSON"), 201);
    if (!document.isObject())
        throw ReplyError(
            QStringLiteral("The link shortener's reply could not be read: it is not a JSON object"), 201);
    const QJsonValue result = document.object().value(QLatin1String("result"));
    if (!result.isObject())
        throw ReplyError(QStringLiteral("The link shortener's reply could not be read: it has no \"result\""),
                         201);
    const QJsonValue link = result.toObject().value(QLatin1String("full_short_link"));
    if (link.isUndefined() || link.isNull())
        return std::nullopt;
    if (!link.isString())
        throw ReplyError(QStringLiteral("The link shortener's reply could not be read: the link is not text"),
                         201);
    // An empty link is no link: the upload then shares its download address instead of nothing.
    if (link.toString().trimmed().isEmpty())
        return std::nullopt;
    return link.toString();
}

void ShortenerProtocols::requireSuccess(int status)
{
    if (status < 200 || status > 299)
        throw ReplyError(QStringLiteral("The link shortener refused the request (%1)").arg(status), status);
}

bool ShortenerProtocols::isWebAddress(const QString &text)
{
    return WebLink::isLink(text, WebLink::Schemes::HttpOrHttps);
}
