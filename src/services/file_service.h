// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "services/share_flow.h"
#include "services/share_state.h"
#include "services/uploaded_share.h"

class FileDialog;
class GithubService;
class TransferControl;
class ZipService;
struct UploadedShare;

//! Carries each share from the user's files to the link, and holds the share state the screen
//! shows. Shares may overlap, but the screen shows one: the newest owns the state, and an older one
//! that ends no longer writes it. The state is written here alone, on the UI thread only.
class FileService final : public QObject, public ShareFlow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileService)

public:
    //! `dialog` is the open-file dialog the picker shows (the platform's own, or a scripted one).
    explicit FileService(std::unique_ptr<FileDialog> dialog);
    ~FileService() override;

    //! The share state, with each field's meaning and change signal.
    [[nodiscard]] ShareState &state() override { return m_state; }
    [[nodiscard]] const ShareState &state() const { return m_state; }
    [[nodiscard]] bool loading() const { return m_state.loading(); }
    [[nodiscard]] bool zipping() const { return m_state.zipping(); }
    [[nodiscard]] const std::optional<QString> &link() const { return m_state.link(); }
    [[nodiscard]] const QString &fileName() const { return m_state.fileName(); }
    [[nodiscard]] double progress() const { return m_state.progress(); }
    [[nodiscard]] bool privateRepository() const { return m_state.privateRepository(); }

    //! Opens the file dialog and shares the chosen files; a cancelled dialog only clears the link.
    [[nodiscard]] QCoro::Task<void> getLinkFromFilePicker() override;
    //! Shares the dropped items (file URIs, in drop order); an empty drop only clears the link.
    [[nodiscard]] QCoro::Task<void> getLinkFromDroppedFiles(QList<QUrl> items) override;
    //! Stops the run the screen shows, while it builds or sends: that run then ends with a
    //! CancelledError and the state is idle again. Nothing happens when no run is busy.
    void cancel() override;

    //! Replaces the platform's file dialog (tests script it).
    void setFileDialog(std::unique_ptr<FileDialog> dialog);

signals:
    //! A run has put an archive on GitHub, whether or not the screen still shows that run.
    void shared(const UploadedShare &share);

private:
    [[nodiscard]] QCoro::Task<void> shareFiles(QStringList paths, QList<QUrl> unreadable);
    [[nodiscard]] bool isNewest(quint64 run) const { return run == m_newestRun; }
    //! The newest run has ended (`finished` with a link, or not): the state shows it.
    void endNewest();

    //! Keeps the finished share of `paths`, packed into `archivePath`, in the history; `folderFiles`
    //! are the files of the first item's tree when it is a folder, -1 for a file.
    void recordInHistory(const QStringList &paths, const QString &archivePath, qint64 folderFiles,
                         const UploadedShare &share);

    ShareState m_state;
    //! The runs that accepted files, counted; the last one owns the state.
    quint64 m_newestRun = 0;
    //! The newest run's control while it is busy.
    QPointer<TransferControl> m_newestControl;
    //! The one the latest run asked the registry for.
    GithubService *m_githubService;
    ZipService &m_zipService;
    std::unique_ptr<FileDialog> m_fileDialog;
};
