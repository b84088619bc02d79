// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <optional>

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include "services/github_api.h"
#include "services/repository_info.h"
#include "services/settings.h"
#include "services/uploaded_share.h"

class RandomService;
class ShortenerService;
class TransferControl;

//! Puts an archive into the configured GitHub repository and gives the link to share: a small one
//! as a new file through the contents API, a large one as an asset of the repository's release for
//! shares.
class GithubService final
{
public:
    using Clock = std::function<QDateTime()>;

    //! `clock` gives the local time the commit message carries.
    explicit GithubService(Settings settings, Clock clock = systemClock());

    //! The local date and time.
    [[nodiscard]] static Clock systemClock();

    //! Shares the archive: up to the settings' threshold as a new file in a fresh random folder,
    //! above it as a release asset whose name carries a fresh random text. The first share of the
    //! process reads the repository first, and a repository the token cannot write to is refused
    //! before the upload. The link is the short link, or the download address when no short link
    //! could be had; a private repository's download address never goes to the shortener, as it
    //! carries a token of its own. Fails before sending anything when a setting is missing or
    //! wrong, the archive cannot be read or is larger than a release asset may be; with
    //! GithubErrors' words when GitHub refuses; with CancelledError once `control` is cancelled.
    //! `expiresAt` (UTC; nothing for never) is when the share is to be deleted, kept in what it gives;
    //! a share that expires is told to Velmo's workflow when EXPIRY_WORKFLOW is on: a release asset by
    //! its label, a committed file by an entry in the repository's ExpiryManifest (a manifest that
    //! cannot be written is logged: the share is online).
    [[nodiscard]] QCoro::Task<UploadedShare>
    uploadFileAnonymous(QString archivePath, TransferControl *control = nullptr,
                        std::optional<QDateTime> expiresAt = std::nullopt);

    //! Shares the archive sealed (docs/sealed-format.md): encrypted as it is sent with a fresh key
    //! from the system's cryptographic generator, always as a release asset named by random text
    //! alone, behind a manifest of its name, size, time and `expiresAt`. The link is the page's
    //! address (SealedPage, published first when this version's page is not there yet), shortened
    //! without its fragment, then "#ASSETID.KEY": the key is in no request, and in no log line. A
    //! private repository is refused before anything is sent, as its assets need a sign-in the page
    //! does not have.
    [[nodiscard]] QCoro::Task<UploadedShare>
    uploadSealedShare(QString archivePath, TransferControl *control = nullptr,
                      std::optional<QDateTime> expiresAt = std::nullopt);

    //! The address of the page that opens sealed shares, published to the repository's Pages site
    //! once per process (SealedPage::publish); a share that asks meanwhile waits for that one to end.
    [[nodiscard]] QCoro::Task<QUrl> sealedPage(TransferControl *control = nullptr);

    //! How long a share of these settings stays before it is deleted (SHARE_LIFETIME); nothing for
    //! never. ArgumentError with the setting's problem when it cannot be read.
    [[nodiscard]] std::optional<std::chrono::minutes> shareLifetime() const
    {
        return m_settings.shareLifetime();
    }

    //! Takes `share` back from GitHub in the repository it went to, with the token of these
    //! settings (ShareDeletion); a committed file's delete is committed with ShareDeletion::message
    //! at the clock's time. When EXPIRY_WORKFLOW is on, the file is then taken off the repository's
    //! ExpiryManifest (a manifest that cannot be written is logged: the share is gone).
    [[nodiscard]] QCoro::Task<void> deleteShare(UploadedShare share);

    //! The repository as the first share read it; absent until then.
    [[nodiscard]] const std::optional<RepositoryInfo> &repository() const { return m_repository; }

    //! How long a request may go without any byte moving before it is given up (60 s).
    void setTransferTimeout(std::chrono::milliseconds timeout) { m_api.setTransferTimeout(timeout); }
    //! How long GitHub's whole answer may take once a request's last byte went out (120 s).
    void setAnswerLimit(std::chrono::milliseconds limit) { m_api.setAnswerLimit(limit); }
    //! The largest release asset (GitHub's 2 GiB); a test lowers it to meet the limit.
    void setAssetLimit(qint64 bytes) { m_assetLimit = bytes; }

    //! "dd-MM-yyyy hh:mm:ss" on the 12-hour clock without a marker: 00:30 and 12:30 both read 12:30.
    [[nodiscard]] static QString formatCommitDate(const QDateTime &time);
    //! "☄️ -> 'ARCHIVE' | DATE".
    [[nodiscard]] static QString commitMessage(const QString &archiveName, const QString &date);
    //! The release asset's name: the archive's with "_" and the random text before ".zip".
    [[nodiscard]] static QString assetName(const QString &archiveName, const QString &marker);

private:
    [[nodiscard]] QCoro::Task<RepositoryInfo> repositoryOnce(TransferControl *control);
    [[nodiscard]] QCoro::Task<QString> linkFor(UploadedShare share);
    //! The short link for `address`, or the address itself when none could be had.
    [[nodiscard]] QCoro::Task<QString> shortLinkFor(QString address);
    //! What every share checks before anything is sent: the settings, the archive's size.
    [[nodiscard]] qint64 archiveSize(const QString &archivePath) const;

    ShortenerService &m_shortenerService;
    RandomService &m_randomService;
    GithubApi m_api;
    Settings m_settings;
    Clock m_clock;
    qint64 m_assetLimit = GithubErrors::assetLimit;
    std::optional<RepositoryInfo> m_repository;
    std::optional<QUrl> m_sealedPage;
    bool m_publishingPage = false;
};
