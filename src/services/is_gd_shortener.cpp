// SPDX-License-Identifier: MIT
#include "services/is_gd_shortener.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "platform/network_errors.h"

IsGdShortener::IsGdShortener(const Settings &settings, ShortenerClient::Clock clock)
    : m_client(settings, std::move(clock))
{
}

QCoro::Task<std::optional<QString>> IsGdShortener::shorten(QString downloadUrl)
{
    const QString path = QStringLiteral("create.php?format=json&url=") +
                         QString::fromLatin1(QUrl::toPercentEncoding(downloadUrl));
    return m_client.getShortLink(path, &shortLinkFromReply);
}

QString IsGdShortener::shortLinkFromReply(int status, const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonObject reply = document.object();
    // The service explains a refusal in the body, whatever the status says.
    if (reply.contains(QLatin1String("errorcode"))) {
        const QString message = reply.value(QLatin1String("errormessage")).toString().trimmed();
        throw ReplyError(QStringLiteral("The link shortener gave no short link: %1 (error code %2)")
                             .arg(message.isEmpty() ? QStringLiteral("no reason given") : message,
                                  reply.value(QLatin1String("errorcode")).toVariant().toString()),
                         status);
    }
    ShortenerClient::requireSuccess(ShortenerClient::Reply{status, body, {}});
    if (!document.isObject())
        throw ReplyError(
            QStringLiteral("The link shortener's reply could not be read: it is not a JSON object"), status);
    const QString link = reply.value(QLatin1String("shorturl")).toString().trimmed();
    if (!ShortenerClient::isWebAddress(link))
        throw ReplyError(QStringLiteral("The link shortener's reply could not be read: it has no short link"),
                         status);
    return link;
}
