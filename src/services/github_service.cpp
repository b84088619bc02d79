// SPDX-License-Identifier: MIT
#include "services/github_service.h"

#include <memory>

#include <QCoroNetworkReply>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include "model/create_file.h"
#include "model/github_json.h"
#include "platform/dotenv.h"
#include "services/locator.h"
#include "services/logger.h"
#include "services/network_errors.h"
#include "services/random_service.h"
#include "services/shortener_service.h"
#include "services/streamed_body_device.h"

namespace {

const QString kDefaultBaseUrl = QStringLiteral("https://api.github.com");

const DotEnv &loadedSettings()
{
    if (!dotenv().isLoaded())
        throw NotInitializedError(QStringLiteral("The settings have not been loaded yet"));
    return dotenv();
}

struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

QString describeTimeout(std::chrono::milliseconds timeout)
{
    if (timeout.count() % 1000 == 0)
        return QStringLiteral("%1 seconds").arg(timeout.count() / 1000);
    return QStringLiteral("%1 ms").arg(timeout.count());
}

QString readableFailure(int status, const QString &what)
{
    return QStringLiteral("GitHub's reply to the upload could not be read (%1): %2").arg(status).arg(what);
}

} // namespace

QUrl githubApiBaseUrl()
{
    const QString value = dotenv().value(QStringLiteral("GITHUB_API_BASE_URL")).value_or(QString()).trimmed();
    if (value.isEmpty())
        return QUrl(kDefaultBaseUrl);
    QUrl url(value, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty())
        throw ArgumentError(
            QStringLiteral("GITHUB_API_BASE_URL in the settings is not a web address: %1").arg(value));
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path);
    return url;
}

GithubService::GithubService() : GithubService([] { return QDateTime::currentDateTime(); }) {}

GithubService::GithubService(Clock clock)
    : m_shortenerService(locator().get<ShortenerService>()), m_randomService(locator().get<RandomService>()),
      m_env(loadedSettings()), m_clock(std::move(clock))
{
}

QString GithubService::requiredSetting(const QString &key) const
{
    const QString value = m_env.value(key).value_or(QString()).trimmed();
    if (value.isEmpty())
        throw NotFoundError(
            QStringLiteral("The setting %1 is missing or empty in the settings file (.env)").arg(key));
    return value;
}

QCoro::Task<QString> GithubService::uploadFileAnonymous(QString archivePath)
{
    const QString token = requiredSetting(QStringLiteral("GITHUB_TOKEN"));
    Logger::addSecret(token);
    const QString owner = requiredSetting(QStringLiteral("GITHUB_USERNAME"));
    const QString repo = requiredSetting(QStringLiteral("GITHUB_REPO_NAME"));
    const QUrl base = githubApiBaseUrl();

    const QString date = formatCommitDate(m_clock());
    const QString archiveName = QFileInfo(archivePath).fileName();
    const QString folder = m_randomService.getRandomString();

    CreateFile body;
    body.path = folder + u'/' + archiveName;
    body.message = commitMessage(archiveName, date);
    const GitHubJson::ContentFrame frame = GitHubJson::encodeAroundContent(body);

    // A client of its own per upload; like the reply and the body, it goes once the event loop
    // is back, since this coroutine resumes inside the reply's finished signal.
    const std::unique_ptr<QNetworkAccessManager, DeleteLater> client(new QNetworkAccessManager);
    auto *device = new StreamedBodyDevice(frame.prefix, archivePath, frame.suffix, client.get());
    if (!device->open(QIODevice::ReadOnly)) {
        throw FileSystemError(
            QStringLiteral("Could not read the archive %1: %2").arg(archiveName, device->errorString()));
    }

    QNetworkRequest request(contentsUrl(base, owner, repo, folder, archiveName));
    request.setRawHeader("Authorization", "token " + token.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain; charset=utf-8"));
    request.setHeader(QNetworkRequest::ContentLengthHeader, device->size());
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Velmo/" VELMO_VERSION));
    request.setRawHeader("Accept", "application/vnd.github+json");
    // Qt copies every header, the token among them, into a followed redirect: stay on GitHub's origin.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(int(m_transferTimeout.count()));

    QNetworkReply *reply = client->put(request, device);
    device->setParent(reply);
    co_await reply;

    const QNetworkReply::NetworkError error = reply->error();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (error == QNetworkReply::OperationCanceledError) {
        throw NetworkError(QStringLiteral("GitHub did not answer for %1; the upload was stopped.")
                               .arg(describeTimeout(m_transferTimeout)));
    }
    if (error == QNetworkReply::InsecureRedirectError || error == QNetworkReply::TooManyRedirectsError) {
        throw NetworkError(
            QStringLiteral("GitHub sent the upload to another address; it was not followed, so "
                           "the token stayed with GitHub."));
    }
    // Errors below 200 are the transport's own; above, Qt mirrors an HTTP status we read ourselves.
    if (!status.isValid() ||
        (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)) {
        throw NetworkError(QStringLiteral("The upload to GitHub failed: %1").arg(reply->errorString()));
    }
    const QString downloadUrl =
        downloadUrlFromReply(status.toInt(), reply->readAll(), reply->rawHeader("Retry-After"));

    // The upload has succeeded: a missing short link must not lose it.
    std::optional<QString> shortUrl;
    try {
        shortUrl = co_await m_shortenerService.getShortUrl(downloadUrl);
    } catch (const VelmoError &failure) {
        logger().error(QStringLiteral("Short link unavailable; sharing the download address."),
                       failure.message(), failure.stackTrace());
    }
    co_return shortUrl.value_or(downloadUrl);
}

QString GithubService::formatCommitDate(const QDateTime &time)
{
    const int hour = time.time().hour() % 12 == 0 ? 12 : time.time().hour() % 12;
    return time.toString(QStringLiteral("dd-MM-yyyy ")) +
           QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0')) + time.toString(QStringLiteral(":mm:ss"));
}

QString GithubService::commitMessage(const QString &archiveName, const QString &date)
{
    return QStringLiteral(u"\u2604\uFE0F -> '") + archiveName + QStringLiteral("' | ") + date;
}

QUrl GithubService::contentsUrl(const QUrl &base, const QString &owner, const QString &repo,
                                const QString &folder, const QString &archiveName)
{
    QByteArray encoded = base.toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash);
    encoded += "/repos/" + QUrl::toPercentEncoding(owner) + '/' + QUrl::toPercentEncoding(repo) +
               "/contents/" + QUrl::toPercentEncoding(folder) + '/' + QUrl::toPercentEncoding(archiveName);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

QString GithubService::downloadUrlFromReply(int status, const QByteArray &body, const QByteArray &retryAfter)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    const QJsonObject object = document.object();

    if (status != 200 && status != 201) {
        QString text = QStringLiteral("GitHub refused the upload (%1)").arg(status);
        const QJsonValue message = object.value(QLatin1String("message"));
        if (message.isString() && !message.toString().trimmed().isEmpty())
            text += QStringLiteral(": ") + message.toString().trimmed();
        bool isNumber = false;
        const int seconds = retryAfter.trimmed().toInt(&isNumber);
        if (isNumber && seconds >= 0)
            text += QStringLiteral(" (try again in %1 seconds)").arg(seconds);
        throw ReplyError(text, status);
    }
    if (parseError.error != QJsonParseError::NoError)
        throw ReplyError(readableFailure(status, QStringLiteral("it is not JSON")), status);
    if (!document.isObject())
        throw ReplyError(readableFailure(status, QStringLiteral("it is not a JSON object")), status);
    const QJsonValue content = object.value(QLatin1String("content"));
    if (!content.isObject())
        throw ReplyError(readableFailure(status, QStringLiteral("it names no created file")), status);
    const QJsonValue downloadUrl = content.toObject().value(QLatin1String("download_url"));
    if (!downloadUrl.isString() || downloadUrl.toString().isEmpty())
        throw ReplyError(readableFailure(status, QStringLiteral("the file has no download address")), status);
    return downloadUrl.toString();
}
