// SPDX-License-Identifier: MIT
#include "services/shortener_service.h"

#include <algorithm>

#include <QDateTime>
#include <QElapsedTimer>
#include <QUrlQuery>

#include "platform/network_errors.h"
#include "services/logger.h"
#include "services/web_link.h"

ShortenerService::ShortenerService(const ShortenerProtocols::Protocol *protocol, const Settings &settings,
                                   Clock clock)
    : m_protocol(protocol), m_clock(std::move(clock))
{
    if (!m_protocol)
        return;
    // A mistyped optional setting must not stop the uploads: each request reports it instead.
    try {
        m_baseUrl = settings.shortenerBaseUrl();
    } catch (const ArgumentError &error) {
        m_baseUrlProblem = error.message();
    }
}

std::unique_ptr<ShortenerService> ShortenerService::create(const Settings &settings, Clock clock)
{
    return std::unique_ptr<ShortenerService>(new ShortenerService(
        ShortenerProtocols::of(settings.shortenerProtocol()), settings, std::move(clock)));
}

ShortenerService::Clock ShortenerService::systemClock()
{
    return [] {
        return std::chrono::system_clock::now();
    };
}

QCoro::Task<std::optional<QString>> ShortenerService::getShortUrl(QString downloadUrl)
{
    // A shortener is a third party: a private file's token must not reach it, even inside a query.
    if (carriesAccessToken(downloadUrl)) {
        logger().debug(QStringLiteral("Short link skipped: the address carries an access token."));
        co_return std::nullopt;
    }
    if (!m_protocol)
        co_return std::nullopt;

    const ShortenerProtocols::Protocol &protocol = *m_protocol;
    HttpReply reply;
    std::optional<QString> link;
    try {
        const QString path = protocol.query + QString::fromLatin1(QUrl::toPercentEncoding(downloadUrl));
        auto sending = send(path);
        reply = co_await sending;
        if (protocol.accept)
            protocol.accept(reply.status);
        if (protocol.logsUnreadableReplies)
            link = protocol.read(reply.status, reply.body);
    } catch (const VelmoError &error) {
        logger().error(protocol.failureLine, error.message(), error.stackTrace());
        co_return std::nullopt;
    }
    if (!protocol.logsUnreadableReplies)
        link = protocol.read(reply.status, reply.body);
    // What the person will open, copy and pass on: a service's answer becomes a link only if it is
    // one, whatever its protocol's reader made of it.
    if (link && !WebLink::isLink(*link, WebLink::schemesFor(m_baseUrl))) {
        const ReplyError refused(QStringLiteral("The link shortener's answer is not a web address Velmo "
                                                "shares"),
                                 reply.status);
        logger().error(protocol.failureLine, refused.message(), refused.stackTrace());
        co_return std::nullopt;
    }
    co_return link;
}

QCoro::Task<HttpReply> ShortenerService::send(QString path)
{
    const QByteArray &method = m_protocol->method;
    logger().debug(QString::fromLatin1(method) + QStringLiteral(":: ") + formatRequestTime(m_clock()) +
                   QStringLiteral(" : ") + path);
    QElapsedTimer stopwatch;
    stopwatch.start();
    if (!m_baseUrlProblem.isEmpty())
        throw ArgumentError(m_baseUrlProblem);
    HttpRequest request;
    request.method = method;
    request.url = QUrl::fromEncoded(m_baseUrl.toEncoded() + path.toUtf8(), QUrl::StrictMode);
    if (!request.url.isValid())
        throw ArgumentError(QStringLiteral("The link shortener's address is not valid"));
    if (method == "POST")
        request.headers = {{"Content-Type", "application/json; charset=utf-8"}};
    // A limit on the whole exchange, not on silence: a server that trickles its answer byte by
    // byte is given up at the same moment as one that says nothing.
    request.deadline = m_timeLimit;

    auto sending = m_client.send(std::move(request));
    HttpReply reply = co_await sending;
    switch (reply.failure) {
    case HttpReply::Failure::None:
        break;
    case HttpReply::Failure::TimedOut:
        throw NetworkError(
            QStringLiteral("The link shortener did not answer within %1; the request was stopped.")
                .arg(describeTimeout(reply.timeout)));
    case HttpReply::Failure::NoConnection:
        throw NetworkError(
            QStringLiteral("Could not reach the link shortener: %1").arg(reply.networkErrorText));
    case HttpReply::Failure::CutOff:
    case HttpReply::Failure::RedirectRefused:
        throw NetworkError(
            QStringLiteral("The link shortener's reply was cut off: %1").arg(reply.networkErrorText));
    case HttpReply::Failure::RedirectLoop:
        throw NetworkError(QStringLiteral("The link shortener's redirects went round in a loop."));
    case HttpReply::Failure::Cancelled:
        throw CancelledError(QStringLiteral("Sharing cancelled."));
    }
    if (reply.status >= 200 && reply.status <= 299) {
        logger().debug(QStringLiteral("Last request took : %1 ms.").arg(stopwatch.elapsed()));
        logger().debug(QStringLiteral("Request : ") + QString::fromUtf8(reply.url.toEncoded()));
    }
    co_return reply;
}

bool ShortenerService::carriesAccessToken(const QString &url)
{
    const QList<std::pair<QString, QString>> items = QUrlQuery(QUrl(url)).queryItems();
    return std::any_of(items.cbegin(), items.cend(), [](const std::pair<QString, QString> &item) {
        return item.first.compare(QLatin1String("token"), Qt::CaseInsensitive) == 0;
    });
}

QString ShortenerService::formatRequestTime(std::chrono::system_clock::time_point time)
{
    const auto sinceEpoch =
        std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
    const qint64 milliseconds = sinceEpoch / 1000 - (sinceEpoch % 1000 < 0 ? 1 : 0);
    const qint64 micros = sinceEpoch - milliseconds * 1000;
    QString text =
        QDateTime::fromMSecsSinceEpoch(milliseconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (micros != 0)
        text += QStringLiteral("%1").arg(micros, 3, 10, QLatin1Char('0'));
    return text;
}
