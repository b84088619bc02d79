// SPDX-License-Identifier: MIT
#include "services/github_api.h"

#include <memory>

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThreadPool>

#include "platform/network_errors.h"
#include "platform/off_thread.h"
#include "platform/transfer_control.h"
#include "services/logger.h"

namespace {

// The network layer reads a request body on the thread that made the request, a few KiB at a
// time, each piece a round trip between its own thread and that one. On the UI thread every piece
// would wait for the frame being drawn; requests therefore run on threads of their own. Kept for
// the process's life, like the compression pool, and apart from the global pool, whose threads
// Qt's painting may wait for.
QThreadPool &requestPool()
{
    // Every request gets a fresh thread: Qt's per-thread network state then never outlives the
    // request it served, and one thread start is nothing beside a request to GitHub.
    static QThreadPool &pool = platform::makeLongLivedPool(8, 0);
    return pool;
}

int defaultPort(const QUrl &url)
{
    return url.port(url.scheme() == u"https" ? 443 : 80);
}

bool sameOrigin(const QUrl &a, const QUrl &b)
{
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           defaultPort(a) == defaultPort(b);
}

constexpr int kMaxRedirects = 5;

//! A reply, and whether the person cancelled the request.
struct Sent
{
    GithubReply reply;
    bool cancelled = false;
};

// Sends the request and waits for the whole reply, on the calling thread with an event loop of its
// own and a client of its own, made, used and gone on this thread. Redirects are followed here
// rather than by the network layer: Qt 6.4 copies every header, the token's among them, into a
// redirected request, and sometimes fails a redirected upload with "Unknown error" (it reports the
// first reply's end twice); by hand, the token stays on the origin it was sent to.
Sent sendOnThisThread(GithubRequest request, const QByteArray &authorization,
                      std::chrono::milliseconds timeout, TransferControl *control)
{
    Sent sent;
    GithubReply &out = sent.reply;
    QNetworkAccessManager client;
    const std::unique_ptr<QIODevice> device = request.bodyDevice ? request.bodyDevice() : nullptr;

    QNetworkRequest network(request.url);
    for (const auto &[name, value] : request.headers)
        network.setRawHeader(name, value);
    network.setRawHeader("Authorization", authorization);
    network.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Velmo/" VELMO_VERSION));
    if (device)
        network.setHeader(QNetworkRequest::ContentLengthHeader, device->size());
    network.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    network.setTransferTimeout(int(timeout.count()));

    for (int redirects = 0;; ++redirects) {
        if (device)
            device->seek(0);
        std::unique_ptr<QNetworkReply> reply;
        if (request.method == "GET")
            reply.reset(client.get(network));
        else if (device)
            reply.reset(client.sendCustomRequest(network, request.method, device.get()));
        else
            reply.reset(client.sendCustomRequest(network, request.method, request.body));
        if (control) {
            // The reply lives on this thread: a cancel from the UI thread reaches it queued.
            QObject::connect(control, &TransferControl::cancelRequested, reply.get(),
                             [&sent, r = reply.get()] {
                                 sent.cancelled = true;
                                 r->abort();
                             });
            if (request.reportsProgress) {
                QObject::connect(reply.get(), &QNetworkReply::uploadProgress, reply.get(),
                                 [control](qint64 done, qint64 total) {
                                     if (total > 0)
                                         control->reportProgress(done, total);
                                 });
            }
            if (control->isCancelled()) {
                sent.cancelled = true;
                reply->abort();
            }
        }
        if (!reply->isFinished()) {
            QEventLoop loop;
            QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
        }
        out.url = network.url();
        if (sent.cancelled)
            return sent;

        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const QVariant location = reply->attribute(QNetworkRequest::RedirectionTargetAttribute);
        // The request goes again with its method and body; a 303 would turn it into a GET.
        const int code = status.toInt();
        if (location.isValid() && (code == 301 || code == 302 || code == 307 || code == 308)) {
            const QUrl target = network.url().resolved(location.toUrl());
            if (!sameOrigin(target, network.url()) || redirects == kMaxRedirects) {
                out.failure = GithubReply::Failure::RedirectRefused;
                return sent;
            }
            network.setUrl(target);
            continue;
        }
        const QNetworkReply::NetworkError error = reply->error();
        // Errors below 200 are the transport's own; above, Qt mirrors an HTTP status read below.
        if (!status.isValid() ||
            (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)) {
            out.failure = error == QNetworkReply::OperationCanceledError ? GithubReply::Failure::TimedOut
                                                                         : GithubReply::Failure::Network;
            out.networkError = error;
            out.networkErrorText = reply->errorString();
            out.timeout = timeout;
            return sent;
        }
        out.status = code;
        out.headers = reply->rawHeaderPairs();
        out.body = reply->readAll();
        return sent;
    }
}

} // namespace

GithubApi::GithubApi(Settings settings) : m_settings(std::move(settings)) {}

QString GithubApi::token() const
{
    const QString token = m_settings.get(setting::githubToken);
    Logger::addSecret(token);
    return token;
}

QString GithubApi::owner() const
{
    return m_settings.get(setting::githubUsername);
}

QString GithubApi::repo() const
{
    return m_settings.get(setting::githubRepoName);
}

QString GithubApi::repository() const
{
    return owner() + u'/' + repo();
}

QUrl GithubApi::baseUrl() const
{
    return m_settings.githubApiBaseUrl();
}

QUrl GithubApi::repositoryUrl(const QStringList &segments) const
{
    return repositoryUrl(owner(), repo(), segments);
}

QUrl GithubApi::repositoryUrl(const QString &owner, const QString &repo, const QStringList &segments) const
{
    QByteArray encoded =
        baseUrl().toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash);
    encoded += "/repos/" + QUrl::toPercentEncoding(owner) + '/' + QUrl::toPercentEncoding(repo);
    for (const QString &segment : segments)
        encoded += '/' + QUrl::toPercentEncoding(segment);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

bool GithubApi::mayCarryToken(const QUrl &base, const QUrl &target)
{
    if (!target.isValid() || target.host().isEmpty())
        return false;
    if (sameOrigin(base, target))
        return true;
    if (base.host().compare(u"api.github.com", Qt::CaseInsensitive) == 0) {
        return target.scheme() == u"https" &&
               target.host().compare(u"uploads.github.com", Qt::CaseInsensitive) == 0 &&
               defaultPort(target) == 443;
    }
    const bool noWeaker = base.scheme() != u"https" || target.scheme() == u"https";
    const bool web = target.scheme() == u"https" || target.scheme() == u"http";
    return web && noWeaker && target.host().compare(base.host(), Qt::CaseInsensitive) == 0;
}

QList<QPair<QByteArray, QByteArray>> GithubApi::recommendedHeaders()
{
    return {{"Accept", "application/vnd.github+json"}, {"X-GitHub-Api-Version", "2022-11-28"}};
}

QCoro::Task<GithubReply> GithubApi::send(GithubRequest request, TransferControl *control) const
{
    const QByteArray authorization = "token " + token().toUtf8();
    const QUrl base = baseUrl();
    if (!mayCarryToken(base, request.url)) {
        throw NetworkError(
            QStringLiteral("Nothing was sent to %1: it is not GitHub's address, and the token "
                           "goes to GitHub only.")
                .arg(request.url.host().isEmpty() ? request.url.toString() : request.url.host()));
    }
    if (control)
        control->throwIfCancelled();

    auto job = [request, authorization, timeout = m_transferTimeout, control] {
        return sendOnThisThread(request, authorization, timeout, control);
    };
    auto running = platform::runOffThread(std::move(job), &requestPool());
    Sent sent = co_await running;
    if (sent.cancelled)
        throw CancelledError(QStringLiteral("Sharing cancelled."));
    co_return std::move(sent.reply);
}

QCoro::Task<RepositoryInfo> GithubApi::readRepository(TransferControl *control) const
{
    GithubRequest request;
    request.url = repositoryUrl();
    request.headers = recommendedHeaders();
    const GithubReply reply = co_await send(std::move(request), control);
    if (reply.status != 200)
        GithubErrors::raise(reply, context(GithubErrors::Route::Repository));
    co_return repositoryFromReply(reply.body);
}

RepositoryInfo GithubApi::repositoryFromReply(const QByteArray &body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    const QJsonObject object = document.object();
    if (!document.isObject() || !object.value(QLatin1String("private")).isBool()) {
        throw ReplyError(QStringLiteral("GitHub's reply about the repository could not be read (200): it "
                                        "names no repository."),
                         200);
    }
    RepositoryInfo info;
    info.fullName = object.value(QLatin1String("full_name")).toString();
    info.isPrivate = object.value(QLatin1String("private")).toBool();
    const QJsonValue push =
        object.value(QLatin1String("permissions")).toObject().value(QLatin1String("push"));
    if (push.isBool())
        info.canPush = push.toBool();
    return info;
}

GithubErrors::Context GithubApi::context(GithubErrors::Route route, qint64 size) const
{
    return GithubErrors::Context{route, repository(), size};
}
