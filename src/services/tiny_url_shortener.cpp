// SPDX-License-Identifier: MIT
#include "services/tiny_url_shortener.h"

#include "platform/network_errors.h"

namespace {

// Enough of a refusal's text to say what it was, short enough for a log line and a toast.
constexpr qsizetype kQuotedLength = 120;

} // namespace

TinyUrlShortener::TinyUrlShortener(const Settings &settings, ShortenerClient::Clock clock)
    : m_client(settings, std::move(clock))
{
}

QCoro::Task<std::optional<QString>> TinyUrlShortener::shorten(QString downloadUrl)
{
    const QString path =
        QStringLiteral("api-create.php?url=") + QString::fromLatin1(QUrl::toPercentEncoding(downloadUrl));
    return m_client.getShortLink(path, &shortLinkFromReply);
}

QString TinyUrlShortener::shortLinkFromReply(int status, const QByteArray &body)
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
    if (!ShortenerClient::isWebAddress(text)) {
        throw ReplyError(QStringLiteral("The link shortener's reply could not be read: %1 is no web address")
                             .arg(quoted()),
                         status);
    }
    return text;
}
