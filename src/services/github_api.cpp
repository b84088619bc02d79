// SPDX-License-Identifier: MIT
#include "services/github_api.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "platform/network_errors.h"
#include "platform/transfer_control.h"
#include "services/github_names.h"
#include "services/logger.h"
#include "services/web_link.h"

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

QUrl GithubApi::apiUrl(const QStringList &segments) const
{
    // Qt's HTTP layer resolves "." and ".." in a path, even percent-encoded ("%2E" is "."), before
    // it writes the request line: such a segment could take the token anywhere on GitHub.
    for (const QString &segment : segments) {
        if (!GithubNames::isPathPart(segment))
            throw ArgumentError(QStringLiteral("Nothing was sent: the path has an empty, \".\" or \"..\" "
                                               "part, a back-slash or a control character, which no file "
                                               "Velmo shares has."));
    }
    QByteArray encoded =
        baseUrl().toEncoded(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::StripTrailingSlash);
    for (const QString &segment : segments)
        encoded += '/' + QUrl::toPercentEncoding(segment);
    const QUrl url = QUrl::fromEncoded(encoded, QUrl::StrictMode);
    // The base address too must reach the wire as it was built.
    if (!url.isValid() || url.adjusted(QUrl::NormalizePathSegments) != url)
        throw ArgumentError(QStringLiteral("Nothing was sent: %1 would not reach GitHub as it was built.")
                                .arg(QString::fromUtf8(encoded)));
    return url;
}

QUrl GithubApi::repositoryUrl(const QString &owner, const QString &repo, const QStringList &segments) const
{
    if (!GithubNames::isOwner(owner) || !GithubNames::isRepository(repo))
        throw ArgumentError(QStringLiteral("Nothing was sent: the repository is not OWNER/NAME as GitHub "
                                           "names repositories."));
    return apiUrl(QStringList{QStringLiteral("repos"), owner, repo} + segments);
}

void GithubApi::requireDownloadLink(const QString &downloadUrl, int status) const
{
    if (!WebLink::isLink(downloadUrl, WebLink::schemesFor(baseUrl())))
        throw ReplyError(QStringLiteral("GitHub's reply to the upload could not be read (%1): its download "
                                        "address is not a web address")
                             .arg(status),
                         status);
}

bool GithubApi::mayCarryToken(const QUrl &base, const QUrl &target)
{
    if (!target.isValid() || target.host().isEmpty())
        return false;
    if (HttpClient::sameOrigin(base, target))
        return true;
    if (base.host().compare(u"api.github.com", Qt::CaseInsensitive) == 0) {
        return target.scheme() == u"https" &&
               target.host().compare(u"uploads.github.com", Qt::CaseInsensitive) == 0 &&
               target.port(443) == 443;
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

    request.headers.append({"Authorization", authorization});
    request.headers.append({"User-Agent", QByteArrayLiteral("Velmo/" VELMO_VERSION)});
    request.inactivityLimit = m_transferTimeout;
    request.answerLimit = m_answerLimit;
    auto sending = m_client.send(std::move(request), control);
    GithubReply reply = co_await sending;
    if (reply.failure == GithubReply::Failure::Cancelled)
        throw CancelledError(QStringLiteral("Sharing cancelled."));
    co_return reply;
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
