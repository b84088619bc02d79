// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QDateTime>
#include <QMetaType>
#include <QString>

//! One archive as GitHub holds it once shared: the link to show, where it is stored and how it
//! can be found again.
struct UploadedShare
{
    //! How GitHub holds the archive.
    enum class Storage
    {
        //! A file committed through the contents API.
        Contents,
        //! An asset of the repository's release for shares.
        ReleaseAsset,
    };

    //! What the person shares: the short link, or the download address itself.
    QString link;
    //! The address GitHub gave for downloading the archive.
    QString downloadUrl;
    QString owner;
    QString repo;
    Storage storage = Storage::Contents;
    //! Contents: the file's path in the repository and its git blob sha.
    QString path;
    QString blobSha;
    //! Release asset: the asset's id and its name as GitHub gave it, and the release's id.
    qint64 assetId = 0;
    QString assetName;
    qint64 releaseId = 0;
    //! The archive's size in bytes.
    qint64 size = 0;
    //! Whether the repository is private: its links then stop working for others.
    bool privateRepository = false;
    //! When Velmo is to delete the archive, in UTC; nothing when it stays until deleted by hand.
    std::optional<QDateTime> expiresAt;
    //! Sealed: the asset is the archive encrypted, and the link's fragment carries its key.
    bool sealed = false;
};

Q_DECLARE_METATYPE(UploadedShare)
