// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QDateTime>
#include <QMetaType>
#include <QString>

#include "services/uploaded_share.h"

//! One finished share as the history keeps it: what was shared, when, and where GitHub holds it.
struct HistoryEntry
{
    //! When the link was had, in UTC.
    QDateTime sharedAt;
    //! The name of the first file or folder shared, and how many there were.
    QString firstFileName;
    int fileCount = 1;
    //! The files in the first folder's tree when the first was a folder; -1 for a file.
    qint64 folderFiles = -1;
    //! The archive's file name as it was built.
    QString archiveName;
    //! The link, the download address, the repository and how GitHub stores the archive.
    UploadedShare share;
    //! When the share is to be deleted, in UTC, as its upload had it (share.expiresAt); nothing for
    //! a share kept until it is deleted by hand.
    std::optional<QDateTime> expiresAt;
    //! When Velmo deleted the share from GitHub as it expired, in UTC; the history keeps it, so that
    //! a person can see what went.
    std::optional<QDateTime> deletedAt;

    //! Where GitHub keeps the archive, the same for no two shares: "owner/repo/contents/PATH" or
    //! "owner/repo/assets/ID".
    [[nodiscard]] QString key() const
    {
        const QString repository = share.owner + u'/' + share.repo;
        if (share.storage == UploadedShare::Storage::ReleaseAsset)
            return repository + QStringLiteral("/assets/") + QString::number(share.assetId);
        return repository + QStringLiteral("/contents/") + share.path;
    }
};

Q_DECLARE_METATYPE(HistoryEntry)
