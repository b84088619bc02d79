// SPDX-License-Identifier: MIT
#include "services/release_asset_upload.h"

#include <memory>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/network_errors.h"
#include "services/expiry_manifest.h"
#include "services/github_api.h"

namespace {

QString unreadable(const char *about, int status, const QString &what)
{
    return QStringLiteral("GitHub's reply about the %1 could not be read (%2): %3")
        .arg(QLatin1String(about))
        .arg(status)
        .arg(what);
}

QJsonObject objectOf(const GithubReply &reply, const char *about)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(reply.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw ReplyError(unreadable(about, reply.status, QStringLiteral("it is not a JSON object")),
                         reply.status);
    return document.object();
}

bool mentions(const GithubReply &reply, const QString &word)
{
    return GithubErrors::messageOf(reply.body).contains(word, Qt::CaseInsensitive);
}

QCoro::Task<GithubReply> getRelease(const GithubApi *api, TransferControl *control)
{
    GithubRequest get;
    get.url =
        api->repositoryUrl({QStringLiteral("releases"), QStringLiteral("tags"), ReleaseAssetUpload::tag});
    get.headers = GithubApi::recommendedHeaders();
    co_return co_await api->send(std::move(get), control);
}

} // namespace

const QString ReleaseAssetUpload::tag = QStringLiteral("velmo-shares");

QCoro::Task<ReleaseAssetUpload::Release> ReleaseAssetUpload::findOrCreateRelease(const GithubApi *api,
                                                                                 TransferControl *control)
{
    const GithubErrors::Context context = api->context(GithubErrors::Route::Repository);
    const GithubReply found = co_await getRelease(api, control);
    if (found.status == 200)
        co_return releaseFromReply(found);
    if (found.status != 404)
        GithubErrors::raise(found, context);

    const QJsonObject release{
        {"tag_name", tag},
        {"name", QStringLiteral("Velmo shares")},
        {"body", QStringLiteral("Files shared with Velmo: each asset is one shared archive, and deleting an "
                                "asset ends its link.")},
        {"draft", false},
        {"prerelease", false},
    };
    GithubRequest create;
    create.method = "POST";
    create.url = api->repositoryUrl({QStringLiteral("releases")});
    create.headers = GithubApi::recommendedHeaders();
    create.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    create.body = QJsonDocument(release).toJson(QJsonDocument::Compact);
    const GithubReply created = co_await api->send(std::move(create), control);
    if (created.status == 201)
        co_return releaseFromReply(created);
    if (created.status == 422 && mentions(created, QStringLiteral("already_exists"))) {
        // Another share made it meanwhile.
        const GithubReply again = co_await getRelease(api, control);
        if (again.status == 200)
            co_return releaseFromReply(again);
    }
    if ((created.status == 422 || created.status == 409) && mentions(created, QStringLiteral("empty"))) {
        throw ReplyError(
            QStringLiteral("%1 has no commit yet, so it cannot hold the release for large files: "
                           "commit any file to it first.")
                .arg(api->repository()),
            created.status);
    }
    GithubErrors::raise(created, context);
}

QCoro::Task<ReleaseAssetUpload::Uploaded> ReleaseAssetUpload::upload(const GithubApi *api,
                                                                     QString archivePath, QString assetName,
                                                                     QString marker, TransferControl *control,
                                                                     QString label)
{
    Body body;
    body.size = QFileInfo(archivePath).size();
    body.contentType = "application/zip";
    body.device = [archivePath] {
        auto file = std::make_unique<QFile>(archivePath);
        if (!file->open(QIODevice::ReadOnly)) {
            throw FileSystemError(QStringLiteral("Could not read the archive %1: %2")
                                      .arg(QFileInfo(archivePath).fileName(), file->errorString()));
        }
        return std::unique_ptr<QIODevice>(std::move(file));
    };
    co_return co_await upload(api, std::move(body), std::move(assetName), std::move(marker), control,
                              std::move(label));
}

QCoro::Task<ReleaseAssetUpload::Uploaded> ReleaseAssetUpload::upload(const GithubApi *api, Body body,
                                                                     QString assetName, QString marker,
                                                                     TransferControl *control, QString label)
{
    const qint64 size = body.size;
    const GithubErrors::Context context = api->context(GithubErrors::Route::ReleaseAsset, size);
    const Release release = co_await findOrCreateRelease(api, control);

    const QUrl target = uploadUrlFor(release.uploadUrl, assetName, label);
    if (!GithubApi::mayCarryToken(api->baseUrl(), target)) {
        throw NetworkError(
            QStringLiteral("GitHub gave an upload address on another host (%1): nothing was sent, "
                           "so the token stayed with GitHub.")
                .arg(target.host().isEmpty() ? release.uploadUrl : target.host()));
    }
    GithubRequest post;
    post.method = "POST";
    post.url = target;
    post.headers = GithubApi::recommendedHeaders();
    post.headers.append(qMakePair(QByteArray("Content-Type"), body.contentType));
    post.bodyDevice = std::move(body.device);
    post.reportsProgress = true;
    const GithubReply reply = co_await api->send(std::move(post), control);
    if (reply.status == 201) {
        Uploaded uploaded = assetFromReply(reply);
        api->requireDownloadLink(uploaded.downloadUrl, reply.status);
        uploaded.releaseId = release.id;
        co_return uploaded;
    }
    const bool lost = (reply.status == 422 && mentions(reply, QStringLiteral("already_exists"))) ||
                      GithubErrors::isConnectionDropped(reply);
    if (!lost)
        GithubErrors::raise(reply, context);

    // The name carries a fresh random text: an asset with it and the archive's size is ours.
    const GithubReply found = co_await getRelease(api, control);
    if (found.status == 200) {
        for (const QJsonValue &value : objectOf(found, "release").value(QLatin1String("assets")).toArray()) {
            const QJsonObject asset = value.toObject();
            if (asset.value(QLatin1String("name")).toString().contains(marker) &&
                asset.value(QLatin1String("size")).toInteger(-1) == size &&
                asset.value(QLatin1String("state")).toString() == u"uploaded") {
                GithubReply one;
                one.status = 201;
                one.body = QJsonDocument(asset).toJson(QJsonDocument::Compact);
                Uploaded uploaded = assetFromReply(one);
                api->requireDownloadLink(uploaded.downloadUrl, found.status);
                uploaded.releaseId = release.id;
                co_return uploaded;
            }
        }
    }
    GithubErrors::raise(reply, context);
}

ReleaseAssetUpload::Release ReleaseAssetUpload::releaseFromReply(const GithubReply &reply)
{
    const QJsonObject object = objectOf(reply, "release");
    Release release;
    release.id = object.value(QLatin1String("id")).toInteger(0);
    release.uploadUrl = object.value(QLatin1String("upload_url")).toString();
    if (release.id <= 0 || release.uploadUrl.isEmpty()) {
        throw ReplyError(unreadable("release", reply.status, QStringLiteral("it has no upload address")),
                         reply.status);
    }
    // Qt's HTTP layer resolves "." and ".." in an address before it writes the request: the
    // address would not be the one GitHub named.
    const QUrl upload = uploadUrlFor(release.uploadUrl, QStringLiteral("name"));
    if (!upload.isValid() || upload.adjusted(QUrl::NormalizePathSegments) != upload) {
        throw ReplyError(
            unreadable("release", reply.status, QStringLiteral("its upload address is not a whole address")),
            reply.status);
    }
    return release;
}

ReleaseAssetUpload::Uploaded ReleaseAssetUpload::assetFromReply(const GithubReply &reply)
{
    const QJsonObject object = objectOf(reply, "upload");
    Uploaded uploaded;
    uploaded.assetId = object.value(QLatin1String("id")).toInteger(0);
    uploaded.name = object.value(QLatin1String("name")).toString();
    uploaded.downloadUrl = object.value(QLatin1String("browser_download_url")).toString();
    if (uploaded.downloadUrl.isEmpty() || uploaded.name.isEmpty()) {
        throw ReplyError(
            unreadable("upload", reply.status, QStringLiteral("the asset has no download address")),
            reply.status);
    }
    // The id is what a delete names later.
    if (uploaded.assetId <= 0)
        throw ReplyError(unreadable("upload", reply.status, QStringLiteral("the asset has no id")),
                         reply.status);
    return uploaded;
}

QUrl ReleaseAssetUpload::uploadUrlFor(const QString &uploadUrlTemplate, const QString &name,
                                      const QString &label)
{
    const qsizetype brace = uploadUrlTemplate.indexOf(u'{');
    QByteArray address = (brace < 0 ? uploadUrlTemplate : uploadUrlTemplate.left(brace)).toUtf8();
    address += (address.contains('?') ? "&name=" : "?name=") + QUrl::toPercentEncoding(name);
    if (!label.isEmpty())
        address += "&label=" + QUrl::toPercentEncoding(label);
    return QUrl::fromEncoded(address, QUrl::StrictMode);
}

QString ReleaseAssetUpload::expiryLabel(const QDateTime &expiresAt)
{
    return QStringLiteral("expires=") + ExpiryManifest::timeText(expiresAt);
}
