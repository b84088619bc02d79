// SPDX-License-Identifier: MIT
#include "services/github_api.h"

#include <QJsonDocument>
#include <QJsonObject>

#include "platform/network_errors.h"
#include "platform/transfer_control.h"
#include "services/logger.h"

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
