// SPDX-License-Identifier: MIT
#include "services/shortener_client.h"

#include <QCoroNetworkReply>
#include <QDateTime>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>

#include "platform/network_errors.h"
#include "services/logger.h"

namespace {

struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

bool isSuccess(int status)
{
    return status >= 200 && status <= 299;
}

} // namespace

ShortenerClient::Clock ShortenerClient::systemClock()
{
    return [] {
        return std::chrono::system_clock::now();
    };
}

ShortenerClient::ShortenerClient(const Settings &settings, Clock clock)
    : m_network(std::make_unique<QNetworkAccessManager>()), m_clock(std::move(clock))
{
    // A mistyped optional setting must not stop the uploads: each request reports it instead.
    try {
        m_baseUrl = settings.shortenerBaseUrl();
    } catch (const ArgumentError &error) {
        m_baseUrlProblem = error.message();
    }
}

ShortenerClient::~ShortenerClient() = default;

QCoro::Task<ShortenerClient::Reply> ShortenerClient::send(QByteArray method, QString path)
{
    logger().debug(QString::fromLatin1(method) + QStringLiteral(":: ") + formatRequestTime(m_clock()) +
                   QStringLiteral(" : ") + path);
    QElapsedTimer stopwatch;
    stopwatch.start();
    if (!m_baseUrlProblem.isEmpty())
        throw ArgumentError(m_baseUrlProblem);
    const QUrl address = QUrl::fromEncoded(m_baseUrl.toEncoded() + path.toUtf8(), QUrl::StrictMode);
    if (!address.isValid())
        throw ArgumentError(QStringLiteral("The link shortener's address is not valid"));
    QNetworkRequest request(address);
    if (method == "POST") {
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json; charset=utf-8"));
    }
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);

    // The coroutine resumes inside the reply's own finished signal: delete it later, never here.
    const std::unique_ptr<QNetworkReply, DeleteLater> reply(
        method == "POST" ? m_network->post(request, QByteArray()) : m_network->get(request));
    // A limit on the whole exchange, not on silence: a server that trickles its answer byte by
    // byte is given up at the same moment as one that says nothing.
    bool expired = false;
    QTimer deadline;
    deadline.setSingleShot(true);
    // A coarse timer may fire up to 5 % early: the limit is the limit.
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, reply.get(), [&expired, replyObject = reply.get()] {
        expired = true;
        replyObject->abort();
    });
    deadline.start(m_timeLimit);
    co_await reply.get();
    deadline.stop();

    if (expired) {
        throw NetworkError(
            QStringLiteral("The link shortener did not answer within %1; the request was stopped.")
                .arg(describeTimeout(m_timeLimit)));
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid())
        throw NetworkError(
            QStringLiteral("Could not reach the link shortener: %1").arg(reply->errorString()));
    // Below 200 the errors are the transport's own; above, Qt mirrors the HTTP status read here.
    if (reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied) {
        throw NetworkError(
            QStringLiteral("The link shortener's reply was cut off: %1").arg(reply->errorString()));
    }

    Reply answer{status.toInt(), reply->readAll(), reply->url()};
    if (isSuccess(answer.status)) {
        logger().debug(QStringLiteral("Last request took : %1 ms.").arg(stopwatch.elapsed()));
        logger().debug(QStringLiteral("Request : ") + QString::fromUtf8(answer.url.toEncoded()));
    }
    co_return answer;
}

QCoro::Task<std::optional<QString>> ShortenerClient::getShortLink(QString path, LinkReader read)
{
    try {
        const Reply reply = co_await send("GET", path);
        co_return read(reply.status, reply.body);
    } catch (const VelmoError &error) {
        logger().error(QStringLiteral("Get Request Failed."), error.message(), error.stackTrace());
    }
    co_return std::nullopt;
}

void ShortenerClient::requireSuccess(const Reply &reply)
{
    if (!isSuccess(reply.status)) {
        throw ReplyError(QStringLiteral("The link shortener refused the request (%1)").arg(reply.status),
                         reply.status);
    }
}

bool ShortenerClient::isWebAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == u"https" || url.scheme() == u"http") && !url.host().isEmpty();
}

QString ShortenerClient::formatRequestTime(std::chrono::system_clock::time_point time)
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
