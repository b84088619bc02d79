// SPDX-License-Identifier: MIT
#pragma once

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include "services/history_entry.h"
#include "stand_in_server.h"
#include "support/test_http.h"

namespace testing {

//! A share of `firstFileName` kept as an asset of a new release of OWNER/REPO on the stand-in, put
//! there through the stand-in's API with `token` the way the release upload puts it, and the
//! history's entry for it.
inline HistoryEntry releaseAssetShare(const StandInServer &server, const QString &token, const QString &owner,
                                      const QString &repo, const QString &firstFileName)
{
    const QByteArray authorization = "token " + token.toUtf8();
    const QByteArray repository = "/repos/" + owner.toUtf8() + '/' + repo.toUtf8();
    const auto jsonOf = [](const QByteArray &body) {
        return QJsonDocument::fromJson(body).object();
    };
    const qint64 release =
        jsonOf(httpRequest("POST", QUrl::fromEncoded(server.origin().toEncoded() + repository + "/releases"),
                           "{\"tag_name\":\"velmo-shares\"}",
                           {{"User-Agent", "test"}, {"Authorization", authorization}})
                   .body)
            .value("id")
            .toInteger();
    const QByteArray uploadPath =
        repository + "/releases/" + QByteArray::number(release) + "/assets?name=big.zip";
    const QJsonObject asset = jsonOf(
        httpRequest(
            "POST", QUrl::fromEncoded(server.uploadsOrigin().toEncoded() + uploadPath), "asset bytes",
            {{"User-Agent", "test"}, {"Authorization", authorization}, {"Content-Type", "application/zip"}})
            .body);
    HistoryEntry entry;
    entry.sharedAt = QDateTime::currentDateTimeUtc();
    entry.firstFileName = firstFileName;
    entry.archiveName = QStringLiteral("big_iso_X.zip");
    entry.share.storage = UploadedShare::Storage::ReleaseAsset;
    entry.share.owner = owner;
    entry.share.repo = repo;
    entry.share.assetId = asset.value("id").toInteger();
    entry.share.assetName = asset.value("name").toString();
    entry.share.releaseId = release;
    entry.share.downloadUrl = asset.value("browser_download_url").toString();
    entry.share.link = entry.share.downloadUrl;
    entry.share.size = 11;
    return entry;
}

} // namespace testing
