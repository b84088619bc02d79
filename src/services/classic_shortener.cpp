// SPDX-License-Identifier: MIT
#include "services/classic_shortener.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "platform/network_errors.h"
#include "services/logger.h"

ClassicShortener::ClassicShortener(const Settings &settings, ShortenerClient::Clock clock)
    : m_client(settings, std::move(clock))
{
}

QCoro::Task<std::optional<QString>> ClassicShortener::shorten(QString downloadUrl)
{
    const QString path =
        QStringLiteral("shorten?url=") + QString::fromLatin1(QUrl::toPercentEncoding(downloadUrl));
    const std::optional<QByteArray> reply = co_await post(path);
    if (!reply)
        co_return std::nullopt;
    co_return shortLinkFromReply(*reply);
}

QCoro::Task<std::optional<QByteArray>> ClassicShortener::post(QString path)
{
    try {
        const ShortenerClient::Reply reply = co_await m_client.send("POST", path);
        ShortenerClient::requireSuccess(reply);
        // Only a created link counts: the service answers 201 when it made one.
        if (reply.status != 201)
            throw ReplyError(QString::number(reply.status), reply.status);
        co_return reply.body;
    } catch (const VelmoError &error) {
        logger().error(QStringLiteral("Post Request Failed."), error.message(), error.stackTrace());
    }
    co_return std::nullopt;
}

std::optional<QString> ClassicShortener::shortLinkFromReply(const QByteArray &body)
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
