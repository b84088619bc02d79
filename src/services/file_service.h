// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>
#include <vector>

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
//! shows. Shares may overlap, but the screen shows one: the newest still busy owns the state. When
//! it ends while an older one is still busy, the state shows that one again, so no share is ever at
//! work without the screen showing it and its cancel; a cancel stops every busy share at once. The
//! state is written here alone, on the UI thread only.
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
    //! Stops every run still building or sending, the one the screen shows and any older one: each
    //! then ends with a CancelledError and the state is idle again. Nothing happens when no run is
    //! busy.
    void cancel() override;
    //! Whether the shares started from now on are sealed; nothing else changes until then.
    void setSealed(bool sealed) override;
    //! Publishes the page of sealed shares now, where a first sealed share would, so that GitHub
    //! Pages serves it by the time a recipient opens a link.
    [[nodiscard]] QCoro::Task<void> prepareSealed() override;
    //! Keeps the whole link of the sealed share on screen in the history: without it the history
    //! keeps the link without its key, which opens nothing.
    void keepSealedLink() override;
    //! The lifetime of the shares started from now on; nothing for the settings' (SHARE_LIFETIME).
    //! A share expires that long after its upload begins.
    void setLifetime(std::optional<ShareLifetime::Value> lifetime) override { m_lifetime = lifetime; }

    //! Replaces the platform's file dialog (tests script it).
    void setFileDialog(std::unique_ptr<FileDialog> dialog);

signals:
    //! A run has put an archive on GitHub, whether or not the screen still shows that run.
    void shared(const UploadedShare &share);

private:
    //! What the state shows of one busy run while it is the newest.
    struct BusyRun
    {
        quint64 id = 0;
        QPointer<TransferControl> control;
        bool zipping = true;
        QString fileName;
        double progress = -1;
    };

    [[nodiscard]] QCoro::Task<void> shareFiles(QStringList paths, QList<QUrl> unreadable,
                                               std::optional<ShareLifetime::Value> lifetime);
    [[nodiscard]] bool isShown(quint64 run) const { return !m_busy.empty() && m_busy.back().id == run; }
    [[nodiscard]] BusyRun *busyRun(quint64 run);
    //! Writes `run` into the state, as busy.
    void show(const BusyRun &run);
    //! `run` has ended; when it was the one shown, the state shows the newest run still busy, or
    //! nothing busy. True when it was shown.
    bool endRun(quint64 run);

    //! Keeps the finished share of `paths`, packed into `archivePath`, in the history; `folderFiles`
    //! are the files of the first item's tree when it is a folder, -1 for a file.
    void recordInHistory(const QStringList &paths, const QString &archivePath, qint64 folderFiles,
                         const UploadedShare &share);

    //! The lifetime the person chose for the next shares, if any.
    std::optional<ShareLifetime::Value> m_lifetime;

    //! The newest sealed share shown: its history key and its whole link.
    struct SealedLink
    {
        QString historyKey;
        QString link;
    };
    std::optional<SealedLink> m_sealedLink;
    bool m_sealNext = false;

    ShareState m_state;
    //! The runs that accepted files, counted.
    quint64 m_lastRun = 0;
    //! The runs still busy, oldest first: the last one is shown.
    std::vector<BusyRun> m_busy;
    //! The one the latest run asked the registry for.
    GithubService *m_githubService;
    ZipService &m_zipService;
    std::unique_ptr<FileDialog> m_fileDialog;
};
