// SPDX-License-Identifier: MIT
#include "services/github_service.h"

#include <memory>

#include <QEventLoop>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThreadPool>

#include "model/create_file.h"
#include "model/github_json.h"
#include "platform/network_errors.h"
#include "platform/off_thread.h"
#include "platform/streamed_body_device.h"
#include "services/github_api.h"
#include "services/locator.h"
#include "services/logger.h"
#include "services/random_service.h"
#include "services/share_deletion.h"
#include "services/shortener_service.h"

namespace {

// The network layer reads a request body on the thread that made the request, a few KiB at a
// time, each piece a round trip between its own thread and that one. On the UI thread every piece
// would wait for the frame being drawn, and the Base64 text would be made there too; uploads
// therefore run on threads of their own. Kept for the process's life, like the compression pool,
// and apart from the global pool, whose threads Qt's painting may wait for.
QThreadPool &uploadPool()
{
    // Every upload gets a fresh thread: Qt's per-thread network state then never outlives the
    // upload it served, and one thread start is nothing beside an upload.
    static QThreadPool &pool = platform::makeLongLivedPool(8, 0);
    return pool;
}

//! What came back for the upload, read on the thread that sent it.
struct PutReply
{
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QVariant status;
    QString errorString;
    QByteArray body;
    QByteArray retryAfter;
    //! GitHub answered with a redirect that was not followed: to another origin, or one too many.
    bool redirectRefused = false;
};

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host() == b.host() &&
           a.port(a.scheme() == u"https" ? 443 : 80) == b.port(b.scheme() == u"https" ? 443 : 80);
}

constexpr int kMaxRedirects = 5;

// Sends the PUT with the archive streamed as Base64 between the two halves of the JSON text and
// waits for the whole reply, on the calling thread with an event loop of its own. A client of its
// own per upload, made, used and gone on this thread. Redirects are followed here rather than by
// the network layer: Qt 6.4 sometimes fails a redirected upload with "Unknown error" (it reports
// the first reply's end twice), and following them by hand keeps the token on GitHub's origin
// by construction.
PutReply putOnThisThread(QNetworkRequest request, const QByteArray &prefix, const QString &archivePath,
                         const QByteArray &suffix)
{
    PutReply outcome;
    QNetworkAccessManager client;
    StreamedBodyDevice device(prefix, archivePath, suffix);
    if (!device.open(QIODevice::ReadOnly)) {
        throw FileSystemError(QStringLiteral("Could not read the archive %1: %2")
                                  .arg(QFileInfo(archivePath).fileName(), device.errorString()));
    }
    request.setHeader(QNetworkRequest::ContentLengthHeader, device.size());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    for (int redirects = 0;; ++redirects) {
        device.seek(0);
        const std::unique_ptr<QNetworkReply> reply(client.put(request, &device));
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
        outcome.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int status = outcome.status.toInt();
        const QVariant location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
        // The request goes again with its method and body; a 303 would turn it into a GET.
        if (location.isValid() && (status == 301 || status == 302 || status == 307 || status == 308)) {
            const QUrl target = request.url().resolved(location.toUrl());
            if (!sameOrigin(target, request.url()) || redirects == kMaxRedirects) {
                outcome.redirectRefused = true;
                return outcome;
            }
            request.setUrl(target);
            continue;
        }
        outcome.error = reply->error();
        outcome.errorString = reply->errorString();
        outcome.body = reply->readAll();
        outcome.retryAfter = reply->rawHeader("Retry-After");
        return outcome;
    }
}

QString readableFailure(int status, const QString &what)
{
    return QStringLiteral("GitHub's reply to the upload could not be read (%1): %2").arg(status).arg(what);
}

} // namespace

GithubService::GithubService(Settings settings, Clock clock)
    : m_shortenerService(locator().get<ShortenerService>()), m_randomService(locator().get<RandomService>()),
      m_settings(std::move(settings)), m_clock(std::move(clock))
{
}

GithubService::Clock GithubService::systemClock()
{
    return [] {
        return QDateTime::currentDateTime();
    };
}

QCoro::Task<QString> GithubService::uploadFileAnonymous(QString archivePath)
{
    const UploadedShare share = co_await uploadShare(std::move(archivePath));
    co_return share.link;
}

QCoro::Task<UploadedShare> GithubService::uploadShare(QString archivePath)
{
    const QString token = m_settings.required(QStringLiteral("GITHUB_TOKEN"));
    Logger::addSecret(token);
    const QString owner = m_settings.required(QStringLiteral("GITHUB_USERNAME"));
    const QString repo = m_settings.required(QStringLiteral("GITHUB_REPO_NAME"));
    const QUrl base = m_settings.githubApiBaseUrl();

    const QString date = formatCommitDate(m_clock());
    const QString archiveName = QFileInfo(archivePath).fileName();
    const QString folder = m_randomService.getRandomString();

    CreateFile body;
    body.path = folder + u'/' + archiveName;
    body.message = commitMessage(archiveName, date);
    const GitHubJson::ContentFrame frame = GitHubJson::encodeAroundContent(body);

    QNetworkRequest request(contentsUrl(base, owner, repo, folder, archiveName));
    request.setRawHeader("Authorization", "token " + token.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain; charset=utf-8"));
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Velmo/" VELMO_VERSION));
    request.setRawHeader("Accept", "application/vnd.github+json");
    request.setTransferTimeout(int(m_transferTimeout.count()));

    auto job = [request, prefix = frame.prefix, archivePath, suffix = frame.suffix] {
        return putOnThisThread(request, prefix, archivePath, suffix);
    };
    auto sent = platform::runOffThread(std::move(job), &uploadPool());
    const PutReply reply = co_await sent;

    const QNetworkReply::NetworkError error = reply.error;
    const QVariant status = reply.status;
    if (error == QNetworkReply::OperationCanceledError) {
        throw NetworkError(QStringLiteral("GitHub did not answer for %1; the upload was stopped.")
                               .arg(describeTimeout(m_transferTimeout)));
    }
    if (reply.redirectRefused) {
        throw NetworkError(
            QStringLiteral("GitHub sent the upload to another address; it was not followed, so "
                           "the token stayed with GitHub."));
    }
    // Errors below 200 are the transport's own; above, Qt mirrors an HTTP status we read ourselves.
    if (!status.isValid() ||
        (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)) {
        throw NetworkError(QStringLiteral("The upload to GitHub failed: %1").arg(reply.errorString));
    }
    UploadedShare share = contentsShareFromReply(status.toInt(), reply.body, body.path, reply.retryAfter);
    share.owner = owner;
    share.repo = repo;
    share.size = QFileInfo(archivePath).size();
    const QString downloadUrl = share.downloadUrl;

    // The upload has succeeded: a missing short link must not lose it.
    std::optional<QString> shortUrl;
    try {
        shortUrl = co_await m_shortenerService.getShortUrl(downloadUrl);
    } catch (const VelmoError &failure) {
        logger().error(QStringLiteral("Short link unavailable; sharing the download address."),
                       failure.message(), failure.stackTrace());
    }
    share.link = shortUrl.value_or(downloadUrl);
    co_return share;
}

QCoro::Task<void> GithubService::deleteShare(UploadedShare share)
{
    const GithubApi api(m_settings);
    const QString name = share.path.section(u'/', -1);
    co_await ShareDeletion::deleteShare(&api, std::move(share),
                                        ShareDeletion::message(name, formatCommitDate(m_clock())));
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

UploadedShare GithubService::contentsShareFromReply(int status, const QByteArray &body,
                                                    const QString &pathAskedFor, const QByteArray &retryAfter)
{
    UploadedShare share;
    share.storage = UploadedShare::Storage::Contents;
    share.downloadUrl = downloadUrlFromReply(status, body, retryAfter);
    const QJsonObject content =
        QJsonDocument::fromJson(body).object().value(QLatin1String("content")).toObject();
    const QString path = content.value(QLatin1String("path")).toString();
    share.path = path.isEmpty() ? pathAskedFor : path;
    share.blobSha = content.value(QLatin1String("sha")).toString();
    return share;
}
