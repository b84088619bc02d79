// SPDX-License-Identifier: MIT
#include "services/share_deletion.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "errors/errors.h"
#include "platform/network_errors.h"
#include "services/github_api.h"
#include "services/github_errors.h"

namespace {

GithubRequest deleteRequest(const GithubApi &api, const UploadedShare &share, const QString &message)
{
    GithubRequest request;
    request.method = "DELETE";
    request.headers = GithubApi::recommendedHeaders();
    if (share.storage == UploadedShare::Storage::ReleaseAsset) {
        if (share.assetId <= 0)
            throw ArgumentError(QStringLiteral("Nothing was sent: the asset's id is not a number GitHub "
                                               "gave."));
        request.url = api.repositoryUrl(
            share.owner, share.repo,
            {QStringLiteral("releases"), QStringLiteral("assets"), QString::number(share.assetId)});
        return request;
    }
    QStringList segments{QStringLiteral("contents")};
    segments << share.path.split(u'/');
    request.url = api.repositoryUrl(share.owner, share.repo, segments);
    request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    request.body = QJsonDocument(QJsonObject{{QStringLiteral("message"), message},
                                             {QStringLiteral("sha"), share.blobSha}})
                       .toJson(QJsonDocument::Compact);
    return request;
}

} // namespace

QCoro::Task<void> ShareDeletion::deleteShare(const GithubApi *api, UploadedShare share, QString message)
{
    const GithubErrors::Context context{GithubErrors::Route::Repository, share.owner + u'/' + share.repo};
    const GithubReply reply = co_await api->send(deleteRequest(*api, share, message));
    if (reply.succeeded())
        co_return;
    if (reply.status != 404)
        GithubErrors::raise(reply, context);

    GithubRequest repository;
    repository.url = api->repositoryUrl(share.owner, share.repo);
    repository.headers = GithubApi::recommendedHeaders();
    const GithubReply looked = co_await api->send(std::move(repository));
    if (looked.status != 200)
        GithubErrors::raise(looked, context);
    // GitHub answers 404 rather than 403 to some tokens that may read but not write.
    if (GithubApi::repositoryFromReply(looked.body).canPush == false)
        throw ReplyError(GithubErrors::tokenCannotWrite(context.repository), reply.status);
}

QString ShareDeletion::message(const QString &name, const QString &date)
{
    return QStringLiteral(u"\U0001F5D1\uFE0F -> '") + name + QStringLiteral("' | ") + date;
}
