// SPDX-License-Identifier: MIT
#include "services/file_service.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

#include "errors/errors.h"
#include "platform/file_dialog.h"
#include "platform/transfer_control.h"
#include "services/expiry_service.h"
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
    // The choice in force when the person asked, whatever is chosen while the dialog is open.
    const std::optional<ShareLifetime::Value> lifetime = m_lifetime;
    const std::optional<QStringList> chosen = co_await m_fileDialog->getOpenFileNames();
    if (!chosen) {
        m_state.setLink(std::nullopt);
        co_return;
    }
    co_await shareFiles(*chosen, {}, lifetime);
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
    co_await shareFiles(paths, notLocal, m_lifetime);
}

void FileService::cancel()
{
    // A cancel may end a run at once, and the run then leaves the list: stop each from a copy.
    std::vector<QPointer<TransferControl>> controls;
    for (const BusyRun &run : m_busy)
        controls.push_back(run.control);
    for (const QPointer<TransferControl> &control : controls) {
        if (control)
            control->cancel();
    }
}

void FileService::setSealed(bool sealed)
{
    m_sealNext = sealed;
    m_state.setSealNext(sealed);
}

QCoro::Task<void> FileService::prepareSealed()
{
    (void)co_await locator().get<GithubService>().sealedPage();
}

void FileService::keepSealedLink()
{
    if (!m_sealedLink || !m_state.sealed())
        return;
    locator().get<HistoryService>().keepLink(m_sealedLink->historyKey, m_sealedLink->link);
    m_state.setSealed(true, true);
}

QCoro::Task<void> FileService::shareFiles(QStringList paths, QList<QUrl> unreadable,
                                          std::optional<ShareLifetime::Value> lifetime)
{
    const bool sealed = m_sealNext;
    m_state.setSealed(false);
    // Each run asks the registry again, so saved settings reach the next run; a run already going
    // on keeps the service it started with.
    m_githubService = &locator().get<GithubService>();
    GithubService &github = *m_githubService;
    const quint64 run = ++m_lastRun;
    // Lives as long as this run: the archive build and the requests report to it and hear its cancel.
    const std::unique_ptr<TransferControl> control = std::make_unique<TransferControl>();
    connect(control.get(), &TransferControl::progressed, this, [this, run](qint64 sent, qint64 total) {
        BusyRun *busy = busyRun(run);
        if (!busy || total <= 0)
            return;
        busy->progress = double(sent) / double(total);
        if (isShown(run))
            m_state.setProgress(busy->progress);
    });
    m_busy.push_back(
        BusyRun{.id = run, .control = control.get(), .zipping = true, .fileName = {}, .progress = -1});
    show(m_busy.back());
    try {
        if (!unreadable.isEmpty()) {
            throw ArgumentError(QStringLiteral("Only files on this computer can be shared: %1")
                                    .arg(unreadable.first().toString()));
        }
        if (paths.contains(QString()))
            throw ArgumentError(QStringLiteral("The file dialog gave a choice without a path"));

        const ZipService::Packed packed = co_await m_zipService.pack(paths, control.get());
        const QString &archive = packed.path;
        if (BusyRun *busy = busyRun(run)) {
            busy->fileName = QFileInfo(archive).fileName();
            busy->zipping = false;
            if (isShown(run)) {
                m_state.setFileName(busy->fileName);
                m_state.setZipping(false);
            }
        }

        // Counted from the start of the upload: what a share's expiry is written into goes with it.
        const ShareLifetime::Value kept = lifetime ? *lifetime : github.shareLifetime();
        const std::optional<QDateTime> expiresAt = locator().get<ExpiryService>().expiresAt(kept);
        // Two statements: GCC 12 frees a co_await's result too early inside a conditional expression.
        UploadedShare share;
        if (sealed)
            share = co_await github.uploadSealedShare(archive, control.get(), expiresAt);
        else
            share = co_await github.uploadFileAnonymous(archive, control.get(), expiresAt);
        recordInHistory(paths, archive, packed.built.folderFiles.front(), share);
        m_state.setPrivateRepository(share.privateRepository);
        emit shared(share);
        if (endRun(run)) {
            if (share.sealed)
                m_sealedLink = SealedLink{HistoryEntry{.share = share}.key(), share.link};
            m_state.setSealed(share.sealed);
            m_state.setLifetime(kept);
            m_state.setLink(share.link);
        }
        tellWhatWasLeftOut(packed.built.leftOut);
    } catch (...) {
        // The first share may have learnt what the repository is before it failed.
        if (const auto &repository = github.repository())
            m_state.setPrivateRepository(repository->isPrivate);
        // A failed or cancelled run must not leave the screen busy; the error itself travels on.
        endRun(run);
        throw;
    }
}

FileService::BusyRun *FileService::busyRun(quint64 run)
{
    const auto found =
        std::find_if(m_busy.begin(), m_busy.end(), [run](const BusyRun &busy) { return busy.id == run; });
    return found == m_busy.end() ? nullptr : &*found;
}

void FileService::show(const BusyRun &run)
{
    m_state.setProgress(run.progress);
    m_state.setFileName(run.fileName);
    m_state.setLoading(true);
    m_state.setZipping(run.zipping);
}

bool FileService::endRun(quint64 run)
{
    const bool wasShown = isShown(run);
    std::erase_if(m_busy, [run](const BusyRun &busy) { return busy.id == run; });
    if (!wasShown)
        return false;
    if (!m_busy.empty()) {
        show(m_busy.back());
    } else {
        m_state.setProgress(-1);
        m_state.setLoading(false);
        m_state.setZipping(false);
    }
    return true;
}

void FileService::recordInHistory(const QStringList &paths, const QString &archivePath, qint64 folderFiles,
                                  const UploadedShare &share)
{
    HistoryEntry entry;
    entry.sharedAt = locator().get<ExpiryService>().now();
    // A folder's path may end in a separator, after which its name would be empty.
    entry.firstFileName = QFileInfo(QDir::cleanPath(paths.constFirst())).fileName();
    entry.fileCount = int(paths.size());
    entry.folderFiles = folderFiles;
    entry.archiveName = QFileInfo(archivePath).fileName();
    entry.share = share;
    // A sealed share's key stays out of the history unless the person asks for it (keepSealedLink).
    if (share.sealed) {
        entry.share.link = share.link.section(u'#', 0, 0);
    }
    entry.expiresAt = share.expiresAt;
    // The link is had: a history that cannot keep it must not take it from the person.
    try {
        locator().get<HistoryService>().record(std::move(entry));
    } catch (const VelmoError &failure) {
        logger().error(QStringLiteral("The share could not be kept in the history."), failure.message(),
                       failure.stackTrace());
    }
}
