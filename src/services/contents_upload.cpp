// SPDX-License-Identifier: MIT
#include "services/contents_upload.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "model/create_file.h"
#include "model/github_json.h"
#include "platform/network_errors.h"
#include "platform/off_thread.h"
#include "platform/streamed_body_device.h"
#include "services/github_api.h"
#include "services/github_names.h"

namespace {

QString unreadable(int status, const QString &what)
{
    return QStringLiteral("GitHub's reply to the upload could not be read (%1): %2").arg(status).arg(what);
}

ContentsUpload::Created fileFromObject(const QJsonObject &file)
{
    ContentsUpload::Created created;
    created.path = file.value(QLatin1String("path")).toString();
    created.blobSha = file.value(QLatin1String("sha")).toString();
    created.downloadUrl = file.value(QLatin1String("download_url")).toString();
    return created;
}

//! `created` when it is the file at `path` with a download link; a ReplyError that fails the share
//! otherwise: what the history keeps of it is where a delete goes later.
ContentsUpload::Created checked(const GithubApi &api, ContentsUpload::Created created, const QString &path,
                                int status)
{
    if (created.path != path)
        throw ReplyError(unreadable(status, QStringLiteral("it names another file than the one uploaded")),
                         status);
    api.requireDownloadLink(created.downloadUrl, status);
    return created;
}

// Whether the answer to the PUT may have been lost after GitHub made the file.
bool answerMayBeLost(const GithubReply &reply)
{
    return reply.status == 422 || GithubErrors::isConnectionDropped(reply);
}

} // namespace

QCoro::Task<ContentsUpload::Created> ContentsUpload::upload(const GithubApi *api, QString archivePath,
                                                            QString folder, QString message,
                                                            TransferControl *control)
{
    // The archive keeps its name; in the repository a back-slash or a control character of it
    // becomes "_", as a path may not hold them.
    const QString archiveName = GithubNames::asPathPart(QFileInfo(archivePath).fileName());
    const qint64 size = QFileInfo(archivePath).size();
    const GithubErrors::Context context = api->context(GithubErrors::Route::Contents, size);

    CreateFile body;
    body.path = folder + u'/' + archiveName;
    body.message = message;
    const GitHubJson::ContentFrame frame = GitHubJson::encodeAroundContent(body);

    // Only the headers the contents API needs: GitHub's defaults hold for the rest.
    GithubRequest put;
    put.method = "PUT";
    put.url = api->repositoryUrl({QStringLiteral("contents"), folder, archiveName});
    put.headers = {{"Content-Type", "text/plain; charset=utf-8"}};
    put.bodyDevice = [prefix = frame.prefix, archivePath, suffix = frame.suffix] {
        auto device = std::make_unique<StreamedBodyDevice>(prefix, archivePath, suffix);
        if (!device->open(QIODevice::ReadOnly)) {
            throw FileSystemError(QStringLiteral("Could not read the archive %1: %2")
                                      .arg(QFileInfo(archivePath).fileName(), device->errorString()));
        }
        return std::unique_ptr<QIODevice>(std::move(device));
    };
    put.reportsProgress = true;
    const GithubReply reply = co_await api->send(std::move(put), control);
    if (reply.succeeded())
        co_return checked(*api, createdFromReply(reply, context), body.path, reply.status);
    if (!answerMayBeLost(reply))
        GithubErrors::raise(reply, context);

    // The path is fresh and random: a file there is ours exactly when its bytes are the archive's.
    GithubRequest get;
    get.url = api->repositoryUrl({QStringLiteral("contents"), folder, archiveName});
    get.headers = GithubApi::recommendedHeaders();
    const GithubReply found = co_await api->send(std::move(get), control);
    const QJsonObject file = QJsonDocument::fromJson(found.body).object();
    if (found.status == 200 && file.value(QLatin1String("download_url")).isString()) {
        auto hash = [archivePath] {
            return gitBlobSha(archivePath);
        };
        auto hashing = platform::runOffThread(std::move(hash));
        const QByteArray sha = co_await hashing;
        if (file.value(QLatin1String("sha")).toString().toLatin1() == sha)
            co_return checked(*api, fileFromObject(file), body.path, found.status);
    }
    GithubErrors::raise(reply, context);
}

ContentsUpload::Created ContentsUpload::createdFromReply(const GithubReply &reply,
                                                         const GithubErrors::Context &context)
{
    if (!reply.succeeded())
        GithubErrors::raise(reply, context);
    const int status = reply.status;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw ReplyError(unreadable(status, QStringLiteral("it is not JSON")), status);
    if (!document.isObject())
        throw ReplyError(unreadable(status, QStringLiteral("it is not a JSON object")), status);
    const QJsonValue content = document.object().value(QLatin1String("content"));
    if (!content.isObject())
        throw ReplyError(unreadable(status, QStringLiteral("it names no created file")), status);
    const QJsonValue downloadUrl = content.toObject().value(QLatin1String("download_url"));
    if (!downloadUrl.isString() || downloadUrl.toString().isEmpty())
        throw ReplyError(unreadable(status, QStringLiteral("the file has no download address")), status);
    return fileFromObject(content.toObject());
}

QByteArray ContentsUpload::gitBlobSha(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw FileSystemError(QStringLiteral("Could not read the archive %1: %2")
                                  .arg(QFileInfo(path).fileName(), file.errorString()));
    }
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData("blob " + QByteArray::number(file.size()) + '\0');
    if (!hash.addData(&file)) {
        throw FileSystemError(QStringLiteral("Could not read the archive %1: %2")
                                  .arg(QFileInfo(path).fileName(), file.errorString()));
    }
    return hash.result().toHex();
}
