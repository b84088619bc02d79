// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QIODevice>
#include <QString>
#include <QUrl>

#include "services/github_reply.h"

class GithubApi;
class TransferControl;

//! Uploads an archive as an asset of the repository's release for shares, which it finds by its
//! tag or makes on first use: the raw bytes streamed from the file to the release's upload address.
class ReleaseAssetUpload final
{
public:
    ReleaseAssetUpload() = delete;

    //! The tag of the release that holds the shares.
    static const QString tag;

    //! The release the asset went into, and the asset as GitHub named it.
    struct Uploaded
    {
        qint64 releaseId = 0;
        qint64 assetId = 0;
        QString name;
        QString downloadUrl;
    };

    //! The release the shares go into.
    struct Release
    {
        qint64 id = 0;
        //! The upload address's template, "https://uploads.github.com/.../assets{?name,label}".
        QString uploadUrl;
    };

    //! Finds or makes the release, then uploads the archive as `assetName`, labelled `label` unless
    //! that is empty (GitHub shows the label in the release in place of the name). The upload address
    //! must be one the token may go to, or nothing is sent. When the answer is lost (a dropped
    //! connection, or the network layer's own resend refused as a duplicate name), an asset of the
    //! release whose name carries `marker` and whose size is the archive's counts as ours. Fails
    //! with GithubErrors' words, or CancelledError once `control` is cancelled; an asset whose
    //! download address is not a link is a ReplyError.
    [[nodiscard]] static QCoro::Task<Uploaded> upload(const GithubApi *api, QString archivePath,
                                                      QString assetName, QString marker,
                                                      TransferControl *control, QString label = {});

    //! What an asset is made of: its bytes, read as they are sent, their size and their type.
    struct Body
    {
        std::function<std::unique_ptr<QIODevice>()> device;
        qint64 size = 0;
        QByteArray contentType;
    };
    //! The same for any body: a sealed share's.
    [[nodiscard]] static QCoro::Task<Uploaded> upload(const GithubApi *api, Body body, QString assetName,
                                                      QString marker, TransferControl *control,
                                                      QString label = {});

    //! The release for shares, made (not a draft, not a prerelease) when the repository has none.
    [[nodiscard]] static QCoro::Task<Release> findOrCreateRelease(const GithubApi *api,
                                                                  TransferControl *control);

    //! The release in a reply; a ReplyError when it names none with an upload address, or one
    //! whose path has a "." or ".." part.
    [[nodiscard]] static Release releaseFromReply(const GithubReply &reply);
    //! The asset in a reply; a ReplyError when it names none with an id and a download address.
    [[nodiscard]] static Uploaded assetFromReply(const GithubReply &reply);

    //! The template with its "{...}" part replaced by "?name=" and the percent-encoded name, and
    //! "&label=" and the percent-encoded label unless it is empty.
    [[nodiscard]] static QUrl uploadUrlFor(const QString &uploadUrlTemplate, const QString &name,
                                           const QString &label = {});

    //! The label of an asset that expires at `expiresAt`, from which Velmo's workflow reads when to
    //! delete it: "expires=2026-12-31T08:00:00Z".
    [[nodiscard]] static QString expiryLabel(const QDateTime &expiresAt);
};
