// SPDX-License-Identifier: MIT
#include "services/shortener_service.h"

#include <QCoroNetworkReply>
#include <QDateTime>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "platform/network_errors.h"
#include "services/logger.h"

namespace {

struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

} // namespace

ShortenerService::Clock ShortenerService::systemClock()
{
    return [] {
        return std::chrono::system_clock::now();
    };
}

ShortenerService::ShortenerService(const Settings &settings, Clock clock)
    : m_client(std::make_unique<QNetworkAccessManager>()), m_clock(std::move(clock))
{
    // A mistyped optional setting must not stop the uploads: each request reports it instead.
    try {
        m_baseUrl = settings.shortenerBaseUrl();
    } catch (const ArgumentError &error) {
        m_baseUrlProblem = error.message();
    }
}

ShortenerService::~ShortenerService() = default;

QCoro::Task<std::optional<QString>> ShortenerService::getShortUrl(QString downloadUrl)
{
    const QString path =
        QStringLiteral("shorten?url=") + QString::fromLatin1(QUrl::toPercentEncoding(downloadUrl));
    const std::optional<QByteArray> reply = co_await post(path);
    if (!reply)
        co_return std::nullopt;
    co_return shortLinkFromReply(*reply);
}

QCoro::Task<std::optional<QByteArray>> ShortenerService::post(QString path)
{
    logger().debug(QStringLiteral("POST:: ") + formatRequestTime(m_clock()) + QStringLiteral(" : ") + path);
    QElapsedTimer stopwatch;
    stopwatch.start();
    try {
        if (!m_baseUrlProblem.isEmpty())
            throw ArgumentError(m_baseUrlProblem);
        const QUrl address = QUrl::fromEncoded(m_baseUrl.toEncoded() + path.toUtf8(), QUrl::StrictMode);
        if (!address.isValid())
            throw ArgumentError(QStringLiteral("The link shortener's address is not valid"));
        QNetworkRequest request(address);
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json; charset=utf-8"));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        request.setMaximumRedirectsAllowed(5);
        request.setTransferTimeout(int(m_transferTimeout.count()));

        // The coroutine resumes inside the reply's own finished signal: delete it later, never here.
        const std::unique_ptr<QNetworkReply, DeleteLater> reply(m_client->post(request, QByteArray()));
        co_await reply.get();

        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (reply->error() == QNetworkReply::OperationCanceledError) {
            throw NetworkError(
                QStringLiteral("The link shortener did not answer for %1; the request was stopped.")
                    .arg(describeTimeout(m_transferTimeout)));
        }
        if (!status.isValid()) {
            throw NetworkError(
                QStringLiteral("Could not reach the link shortener: %1").arg(reply->errorString()));
        }
        if (status.toInt() < 200 || status.toInt() > 299) {
            throw ReplyError(
                QStringLiteral("The link shortener refused the request (%1)").arg(status.toInt()),
                status.toInt());
        }
        if (reply->error() != QNetworkReply::NoError)
            throw NetworkError(
                QStringLiteral("The link shortener's reply was cut off: %1").arg(reply->errorString()));

        const QByteArray body = reply->readAll();
        logger().debug(QStringLiteral("Last request took : %1 ms.").arg(stopwatch.elapsed()));
        logger().debug(QStringLiteral("Request : ") + QString::fromUtf8(reply->url().toEncoded()));
        if (status.toInt() != 201)
            throw ReplyError(QString::number(status.toInt()), status.toInt());
        co_return body;
    } catch (const VelmoError &error) {
        logger().error(QStringLiteral("Post Request Failed."), error.message(), error.stackTrace());
    }
    co_return std::nullopt;
}

std::optional<QString> ShortenerService::shortLinkFromReply(const QByteArray &body)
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
