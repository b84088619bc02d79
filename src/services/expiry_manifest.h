// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QJsonArray>
#include <QString>

class GithubApi;

//! The list, in the repository itself, of the committed shares that expire and when, from which
//! Velmo's workflow deletes them while Velmo is closed: `.velmo/expiry.json` on the default branch,
//! {"version":1,"files":[{"path":"FOLDER/ARCHIVE.zip","expiresAt":"2026-12-31T08:00:00Z"}]}, one
//! entry per file, sorted by path. Velmo adds a share's entry once it has committed the share, and
//! takes it off once it has deleted the file. Its writes go one at a time in this process, and a
//! write that meets a newer manifest (the workflow's, or another computer's) reads it again.
class ExpiryManifest final
{
public:
    ExpiryManifest() = delete;

    static const QString path;
    static constexpr int version = 1;

    //! "2026-12-31T08:00:00Z": UTC, whole seconds.
    [[nodiscard]] static QString timeText(const QDateTime &time);

    //! The manifest's bytes with `files` sorted by path: compact UTF-8 JSON and a line break.
    [[nodiscard]] static QByteArray bytesOf(QJsonArray files);

    //! Adds (or replaces) the entry of the committed file `filePath` of OWNER/REPO, which expires
    //! at `expiresAt`; `date` dates the commit. Fails with GithubErrors' words.
    [[nodiscard]] static QCoro::Task<void> add(const GithubApi *api, QString owner, QString repo,
                                               QString filePath, QDateTime expiresAt, QString date);

    //! Takes the entry of `filePath` off; nothing is written when the manifest has none. Fails with
    //! GithubErrors' words.
    [[nodiscard]] static QCoro::Task<void> remove(const GithubApi *api, QString owner, QString repo,
                                                  QString filePath, QString date);

    //! The commit message of a change of the manifest, in the style of the upload's, with the
    //! reason.
    [[nodiscard]] static QString commitMessage(const QString &date);
};
