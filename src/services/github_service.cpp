// SPDX-License-Identifier: MIT
#include "services/github_service.h"

#include <QCoroTimer>
#include <QFile>
#include <QFileInfo>
#include <QUrlQuery>

#include "archive/zip_limits.h"
#include "platform/network_errors.h"
#include "platform/transfer_control.h"
#include "services/contents_upload.h"
#include "services/expiry_manifest.h"
#include "services/github_api.h"
#include "services/locator.h"
#include "services/logger.h"
#include "services/random_service.h"
#include "services/release_asset_upload.h"
#include "services/sealed_format.h"
#include "services/sealed_page.h"
#include "services/share_deletion.h"
#include "services/shortener_service.h"

GithubService::GithubService(Settings settings, Clock clock)
    : m_shortenerService(locator().get<ShortenerService>()), m_randomService(locator().get<RandomService>()),
      m_api(settings), m_settings(std::move(settings)), m_clock(std::move(clock))
{
}

GithubService::Clock GithubService::systemClock()
{
    return [] {
        return QDateTime::currentDateTime();
    };
}

qint64 GithubService::archiveSize(const QString &archivePath) const
{
    // Every setting a share needs, before anything is sent.
    m_settings.check(setting::githubToken, setting::githubUsername, setting::githubRepoName,
                     setting::githubApiBaseUrl, setting::githubContentsMaxBytes, setting::expiryWorkflow);
    QFile archive(archivePath);
    if (!archive.open(QIODevice::ReadOnly)) {
        throw FileSystemError(QStringLiteral("Could not read the archive %1: %2")
                                  .arg(QFileInfo(archivePath).fileName(), archive.errorString()));
    }
    return archive.size();
}

QCoro::Task<UploadedShare> GithubService::uploadFileAnonymous(QString archivePath, TransferControl *control,
                                                              std::optional<QDateTime> expiresAt)
{
    UploadedShare share;
    share.size = archiveSize(archivePath);
    // Only what the workflow reads needs writing; Velmo itself keeps the time in its history.
    const bool toldToWorkflow = expiresAt && m_settings.expiryWorkflow();
    share.owner = m_api.owner();
    share.repo = m_api.repo();
    share.expiresAt = expiresAt;
    const qint64 threshold = m_settings.githubContentsMaxBytes();
    const QString archiveName = QFileInfo(archivePath).fileName();
    const bool asAsset = share.size > threshold;
    if (asAsset && share.size > m_assetLimit)
        throw ArchiveTooLargeError(GithubErrors::tooLargeForAsset(share.size, m_assetLimit));

    if (control)
        control->throwIfCancelled();
    const RepositoryInfo repository = co_await repositoryOnce(control);
    share.privateRepository = repository.isPrivate;
    if (repository.canPush == false)
        throw ReplyError(GithubErrors::tokenCannotWrite(m_api.repository()), 403);

    const QString date = formatCommitDate(m_clock());
    const QString folder = m_randomService.getRandomString();
    if (asAsset) {
        // Named before the co_await: g++ 12 destroys a conditional's temporary in it twice.
        QString label;
        if (toldToWorkflow)
            label = ReleaseAssetUpload::expiryLabel(*expiresAt);
        const ReleaseAssetUpload::Uploaded uploaded = co_await ReleaseAssetUpload::upload(
            &m_api, archivePath, assetName(archiveName, folder), folder, control, label);
        share.storage = UploadedShare::Storage::ReleaseAsset;
        share.downloadUrl = uploaded.downloadUrl;
        share.assetId = uploaded.assetId;
        share.assetName = uploaded.name;
        share.releaseId = uploaded.releaseId;
    } else {
        const ContentsUpload::Created created = co_await ContentsUpload::upload(
            &m_api, archivePath, folder, commitMessage(archiveName, date), control);
        share.storage = UploadedShare::Storage::Contents;
        share.downloadUrl = created.downloadUrl;
        share.path = created.path;
        share.blobSha = created.blobSha;
        if (toldToWorkflow) {
            try {
                co_await ExpiryManifest::add(&m_api, share.owner, share.repo, share.path, *expiresAt, date);
            } catch (const VelmoError &failure) {
                logger().error(QStringLiteral("The share is online, but the repository's list of shares that "
                                              "expire could not be written: only Velmo deletes it on time."),
                               failure.message(), failure.stackTrace());
            }
        }
    }
    share.link = co_await linkFor(share);
    co_return share;
}

QCoro::Task<UploadedShare> GithubService::uploadSealedShare(QString archivePath, TransferControl *control,
                                                            std::optional<QDateTime> expiresAt)
{
    UploadedShare share;
    share.size = archiveSize(archivePath);
    share.owner = m_api.owner();
    share.repo = m_api.repo();
    share.expiresAt = expiresAt;
    share.sealed = true;

    sealed::Manifest manifest;
    manifest.name = QFileInfo(archivePath).fileName();
    manifest.size = share.size;
    manifest.time = m_clock().toUTC();
    manifest.expiry = expiresAt;
    const QByteArray block = manifest.encode();
    const qint64 sealedBytes = sealed::sealedSize(block.size() + share.size);
    if (sealedBytes > m_assetLimit)
        throw ArchiveTooLargeError(GithubErrors::tooLargeForAsset(sealedBytes, m_assetLimit));

    if (control)
        control->throwIfCancelled();
    const RepositoryInfo repository = co_await repositoryOnce(control);
    share.privateRepository = repository.isPrivate;
    if (repository.isPrivate) {
        throw ArgumentError(
            QStringLiteral("%1 is private: a sealed share is opened by a page that downloads it "
                           "without a sign-in, so it needs a public repository. Nothing was sent.")
                .arg(m_api.repository()));
    }
    if (repository.canPush == false)
        throw ReplyError(GithubErrors::tokenCannotWrite(m_api.repository()), 403);
    const QUrl page = co_await sealedPage(control);

    // The key exists from here on, and only here and in the link: no log line may show it.
    const QByteArray key = sealed::newKey();
    const QString keyText = sealed::keyText(key);
    Logger::addSecret(keyText);
    const QByteArray associatedData = sealed::associatedData(share.owner, share.repo);
    ReleaseAssetUpload::Body body;
    body.size = sealedBytes;
    body.contentType = "application/octet-stream";
    body.device = [key, associatedData, block, archivePath] {
        auto device = sealed::sealedBody(key, associatedData, block, archivePath);
        if (!device->open(QIODevice::ReadOnly)) {
            throw FileSystemError(QStringLiteral("Could not read the archive %1: %2")
                                      .arg(QFileInfo(archivePath).fileName(), device->errorString()));
        }
        return device;
    };
    // The asset's name tells nothing of what it holds; its label, when the workflow is to delete
    // it, only when it expires.
    const QString name = m_randomService.getRandomString();
    QString label;
    if (expiresAt && m_settings.expiryWorkflow())
        label = ReleaseAssetUpload::expiryLabel(*expiresAt);
    const ReleaseAssetUpload::Uploaded uploaded =
        co_await ReleaseAssetUpload::upload(&m_api, std::move(body), name, name, control, label);
    share.storage = UploadedShare::Storage::ReleaseAsset;
    share.downloadUrl = uploaded.downloadUrl;
    share.assetId = uploaded.assetId;
    share.assetName = uploaded.name;
    share.releaseId = uploaded.releaseId;
    // Only the address before the fragment goes to the shortener; a redirect keeps the fragment.
    const QString address = co_await shortLinkFor(page.toString(QUrl::FullyEncoded));
    share.link = address + u'#' + QString::number(share.assetId) + u'.' + keyText;
    co_return share;
}

QCoro::Task<QUrl> GithubService::sealedPage(TransferControl *control)
{
    while (m_publishingPage)
        co_await QCoro::sleepFor(std::chrono::milliseconds(50));
    if (m_sealedPage)
        co_return *m_sealedPage;
    m_publishingPage = true;
    QUrl published;
    try {
        published = co_await SealedPage::publish(&m_api, control);
    } catch (...) {
        m_publishingPage = false;
        throw;
    }
    m_publishingPage = false;
    m_sealedPage = published;
    co_return published;
}

QCoro::Task<RepositoryInfo> GithubService::repositoryOnce(TransferControl *control)
{
    if (!m_repository) {
        const RepositoryInfo read = co_await m_api.readRepository(control);
        m_repository = read;
    }
    co_return *m_repository;
}

QCoro::Task<QString> GithubService::linkFor(UploadedShare share)
{
    if (share.privateRepository) {
        // A private repository's download address carries a short-lived token of its own: no
        // third party sees it, and no log line shows it.
        const QString token = QUrlQuery(QUrl(share.downloadUrl).query())
                                  .queryItemValue(QStringLiteral("token"), QUrl::FullyDecoded);
        if (!token.isEmpty())
            Logger::addSecret(token);
        co_return share.downloadUrl;
    }
    co_return co_await shortLinkFor(share.downloadUrl);
}

QCoro::Task<QString> GithubService::shortLinkFor(QString address)
{
    // The upload has succeeded: a missing short link must not lose it.
    std::optional<QString> shortUrl;
    try {
        shortUrl = co_await m_shortenerService.getShortUrl(address);
    } catch (const VelmoError &failure) {
        logger().error(QStringLiteral("Short link unavailable; sharing the download address."),
                       failure.message(), failure.stackTrace());
    }
    co_return shortUrl.value_or(address);
}

QCoro::Task<void> GithubService::deleteShare(UploadedShare share)
{
    const QString name = share.path.section(u'/', -1);
    const QString date = formatCommitDate(m_clock());
    const UploadedShare deleted = share;
    co_await ShareDeletion::deleteShare(&m_api, std::move(share), ShareDeletion::message(name, date));
    if (deleted.storage != UploadedShare::Storage::Contents)
        co_return;
    try {
        if (m_settings.expiryWorkflow())
            co_await ExpiryManifest::remove(&m_api, deleted.owner, deleted.repo, deleted.path, date);
    } catch (const VelmoError &failure) {
        // The workflow takes the entry off itself once it finds the file gone.
        logger().error(QStringLiteral("The share is deleted, but it could not be taken off the repository's "
                                      "list of shares that expire."),
                       failure.message(), failure.stackTrace());
    }
}

QString GithubService::formatCommitDate(const QDateTime &time)
{
    const int hour = time.time().hour() % 12 == 0 ? 12 : time.time().hour() % 12;
    return time.toString(QStringLiteral("dd-MM-yyyy ")) +
           QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0')) + time.toString(QStringLiteral(":mm:ss"));
}

QString GithubService::commitMessage(const QString &archiveName, const QString &date)
{
    return QStringLiteral(u"\u2604\uFE0F -> '") + archiveName + QStringLiteral("' | ") + date;
}

QString GithubService::assetName(const QString &archiveName, const QString &marker)
{
    const QString stem = archiveName.endsWith(QStringLiteral(".zip")) ? archiveName.chopped(4) : archiveName;
    return stem + u'_' + marker + QStringLiteral(".zip");
}
