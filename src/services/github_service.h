// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <QUrl>

#include "services/settings.h"
#include "services/uploaded_share.h"

class RandomService;
class ShortenerService;

//! Commits an archive into the configured GitHub repository and returns its (short) link.
class GithubService final
{
public:
    using Clock = std::function<QDateTime()>;

    //! `clock` gives the local time the commit message carries.
    explicit GithubService(Settings settings, Clock clock = systemClock());

    //! The local date and time.
    [[nodiscard]] static Clock systemClock();

    //! Commits the archive as a new file in a fresh random folder of the repository named by the
    //! settings and gives the link to share: the short link, or the download address itself when
    //! no short link could be had. Fails before sending anything when a setting is missing or the
    //! archive cannot be read, and with a readable error when GitHub does not create the file.
    [[nodiscard]] QCoro::Task<QString> uploadFileAnonymous(QString archivePath);
    //! The same upload, giving the link together with where and how GitHub stores the archive.
    [[nodiscard]] QCoro::Task<UploadedShare> uploadShare(QString archivePath);

    //! Takes `share` back from GitHub in the repository it went to, with the token of these
    //! settings (ShareDeletion); a committed file's delete is committed with ShareDeletion::message
    //! at the clock's time.
    [[nodiscard]] QCoro::Task<void> deleteShare(UploadedShare share);

    //! How long the upload may go without any byte moving before it is given up (60 s).
    void setTransferTimeout(std::chrono::milliseconds timeout) { m_transferTimeout = timeout; }

    //! "dd-MM-yyyy hh:mm:ss" on the 12-hour clock without a marker: 00:30 and 12:30 both read 12:30.
    [[nodiscard]] static QString formatCommitDate(const QDateTime &time);
    //! "☄️ -> 'ARCHIVE' | DATE".
    [[nodiscard]] static QString commitMessage(const QString &archiveName, const QString &date);
    //! base + "/repos/OWNER/REPO/contents/FOLDER/ARCHIVE", each of the four percent-encoded as one
    //! path segment, so any character of a name lands in the name.
    [[nodiscard]] static QUrl contentsUrl(const QUrl &base, const QString &owner, const QString &repo,
                                          const QString &folder, const QString &archiveName);
    //! The download address in GitHub's reply to the upload. Anything but a created file (a status
    //! other than 200 or 201, a body that is not a JSON object with a "content" object holding a
    //! textual "download_url") is a ReplyError carrying the status and GitHub's "message".
    [[nodiscard]] static QString downloadUrlFromReply(int status, const QByteArray &body,
                                                      const QByteArray &retryAfter = {});
    //! The committed file GitHub's reply to the upload names: its download address (read as
    //! downloadUrlFromReply reads it, with the same failures), its path and its blob sha. The path
    //! asked for stands in where the reply names none.
    [[nodiscard]] static UploadedShare contentsShareFromReply(int status, const QByteArray &body,
                                                              const QString &pathAskedFor,
                                                              const QByteArray &retryAfter = {});

private:
    ShortenerService &m_shortenerService;
    RandomService &m_randomService;
    Settings m_settings;
    Clock m_clock;
    std::chrono::milliseconds m_transferTimeout{60000};
};
