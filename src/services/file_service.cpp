// SPDX-License-Identifier: MIT
#include "services/file_service.h"

#include <QDir>
#include <QFileInfo>

#include "errors/errors.h"
#include "platform/file_dialog.h"
#include "platform/transfer_control.h"
#include "services/github_service.h"
#include "services/history_service.h"
#include "services/locator.h"
#include "services/logger.h"
#include "services/toast_service.h"
#include "services/zip_service.h"

namespace {

// A share whose folders held what its archive leaves out ends with a toast that says so.
void tellWhatWasLeftOut(const folder_tree::LeftOut &leftOut)
{
    const QString notice = ZipService::leftOutNotice(leftOut);
    if (notice.isEmpty())
        return;
    logger().debug(notice);
    try {
        locator().get<ToastService>().showNotice(QStringLiteral("error"), notice);
    } catch (const NotInitializedError &) {
        // No screen to show it on; the log has it.
    }
}

} // namespace

FileService::FileService(std::unique_ptr<FileDialog> dialog)
    : m_githubService(&locator().get<GithubService>()), m_zipService(locator().get<ZipService>()),
      m_fileDialog(std::move(dialog))
{
}

FileService::~FileService() = default;

void FileService::setFileDialog(std::unique_ptr<FileDialog> dialog)
{
    m_fileDialog = std::move(dialog);
}

QCoro::Task<void> FileService::getLinkFromFilePicker()
{
    m_state.setLink(std::nullopt);
    const std::optional<QStringList> chosen = co_await m_fileDialog->getOpenFileNames();
    if (!chosen) {
        m_state.setLink(std::nullopt);
        co_return;
    }
    co_await shareFiles(*chosen, {});
}

QCoro::Task<void> FileService::getLinkFromDroppedFiles(QList<QUrl> items)
{
    m_state.setLink(std::nullopt);
    if (items.isEmpty()) {
        m_state.setLink(std::nullopt);
        co_return;
    }
    QStringList paths;
    QList<QUrl> notLocal;
    for (const QUrl &item : items) {
        paths << QDir::toNativeSeparators(item.toLocalFile());
        if (!item.isLocalFile())
            notLocal << item;
    }
    co_await shareFiles(paths, notLocal);
}

void FileService::cancel()
{
    if (m_newestControl)
        m_newestControl->cancel();
}

QCoro::Task<void> FileService::shareFiles(QStringList paths, QList<QUrl> unreadable)
{
    // Each run asks the registry again, so saved settings reach the next run; a run already going
    // on keeps the service it started with.
    m_githubService = &locator().get<GithubService>();
    GithubService &github = *m_githubService;
    const quint64 run = ++m_newestRun;
    // Lives as long as this run: the archive build and the requests report to it and hear its cancel.
    const std::unique_ptr<TransferControl> control = std::make_unique<TransferControl>();
    m_newestControl = control.get();
    connect(control.get(), &TransferControl::progressed, this, [this, run](qint64 sent, qint64 total) {
        if (isNewest(run) && total > 0)
            m_state.setProgress(double(sent) / double(total));
    });
    m_state.setProgress(-1);
    m_state.setFileName(QString());
    m_state.setLoading(true);
    m_state.setZipping(true);
    try {
        if (!unreadable.isEmpty()) {
            throw ArgumentError(QStringLiteral("Only files on this computer can be shared: %1")
                                    .arg(unreadable.first().toString()));
        }
        if (paths.contains(QString()))
            throw ArgumentError(QStringLiteral("The file dialog gave a choice without a path"));

        const ZipService::Packed packed = co_await m_zipService.pack(paths, control.get());
        const QString &archive = packed.path;
        if (isNewest(run)) {
            m_state.setFileName(QFileInfo(archive).fileName());
            m_state.setZipping(false);
        }

        const UploadedShare share = co_await github.uploadFileAnonymous(archive, control.get());
        recordInHistory(paths, archive, packed.built.folderFiles.front(), share);
        m_state.setPrivateRepository(share.privateRepository);
        emit shared(share);
        if (isNewest(run)) {
            endNewest();
            m_state.setLink(share.link);
        }
        tellWhatWasLeftOut(packed.built.leftOut);
    } catch (...) {
        // The first share may have learnt what the repository is before it failed.
        if (const auto &repository = github.repository())
            m_state.setPrivateRepository(repository->isPrivate);
        // A failed or cancelled run must not leave the screen busy; the error itself travels on.
        if (isNewest(run))
            endNewest();
        throw;
    }
}

void FileService::endNewest()
{
    m_newestControl = nullptr;
    m_state.setProgress(-1);
    m_state.setLoading(false);
    m_state.setZipping(false);
}

void FileService::recordInHistory(const QStringList &paths, const QString &archivePath, qint64 folderFiles,
                                  const UploadedShare &share)
{
    HistoryEntry entry;
    entry.sharedAt = QDateTime::currentDateTimeUtc();
    // A folder's path may end in a separator, after which its name would be empty.
    entry.firstFileName = QFileInfo(QDir::cleanPath(paths.constFirst())).fileName();
    entry.fileCount = int(paths.size());
    entry.folderFiles = folderFiles;
    entry.archiveName = QFileInfo(archivePath).fileName();
    entry.share = share;
    // The link is had: a history that cannot keep it must not take it from the person.
    try {
        locator().get<HistoryService>().record(std::move(entry));
    } catch (const VelmoError &failure) {
        logger().error(QStringLiteral("The share could not be kept in the history."), failure.message(),
                       failure.stackTrace());
    }
}
