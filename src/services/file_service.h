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

#include "services/uploaded_share.h"

class FileDialog;
class GithubService;
class TransferControl;
class ZipService;
struct UploadedShare;

//! Carries each share from the user's files to the link, and holds the share state the screen
//! shows. Shares may overlap, but the screen shows one: the newest owns the state, and an older one
//! that ends no longer writes it. The state is written on the UI thread only; each field announces
//! its changes.
class FileService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileService)

public:
    //! `dialog` is the open-file dialog the picker shows (the platform's own, or a scripted one).
    explicit FileService(std::unique_ptr<FileDialog> dialog);
    ~FileService() override;

    //! True from the moment the newest run has accepted its files until its upload step has returned.
    [[nodiscard]] bool loading() const { return m_loading; }
    //! True while the newest run's archive is being built.
    [[nodiscard]] bool zipping() const { return m_zipping; }
    //! The link of the newest finished run; absent from the start of every run.
    [[nodiscard]] const std::optional<QString> &link() const { return m_link; }
    //! The archive's base name once it exists; "" while a run builds it; kept after the run.
    [[nodiscard]] const QString &fileName() const { return m_fileName; }
    //! The part of the newest run's archive sent so far, 0 to 1; -1 while nothing measures it
    //! (the archive being built, the requests before and after the upload).
    [[nodiscard]] double progress() const { return m_progress; }
    //! Whether the repository is private, once a share has read it: its links stop working for
    //! others within minutes.
    [[nodiscard]] bool privateRepository() const { return m_privateRepository; }

    //! Opens the file dialog and shares the chosen files; a cancelled dialog only clears the link.
    [[nodiscard]] QCoro::Task<void> getLinkFromFilePicker();
    //! Shares the dropped items (file URIs, in drop order); an empty drop only clears the link.
    [[nodiscard]] QCoro::Task<void> getLinkFromDroppedFiles(QList<QUrl> items);
    //! Stops the run the screen shows, while it builds or sends: that run then ends with a
    //! CancelledError and the state is idle again. Nothing happens when no run is busy.
    void cancel();

    //! Replaces the platform's file dialog (tests script it).
    void setFileDialog(std::unique_ptr<FileDialog> dialog);

signals:
    void loadingChanged();
    void zippingChanged();
    void linkChanged();
    void fileNameChanged();
    void progressChanged();
    void privateRepositoryChanged();
    //! A run has put an archive on GitHub, whether or not the screen still shows that run.
    void shared(const UploadedShare &share);

private:
    [[nodiscard]] QCoro::Task<void> shareFiles(QStringList paths, QList<QUrl> unreadable);
    [[nodiscard]] bool isNewest(quint64 run) const { return run == m_newestRun; }
    //! The newest run has ended (`finished` with a link, or not): the state shows it.
    void endNewest();

    //! Keeps the finished share of `paths`, packed into `archivePath`, in the history.
    void recordInHistory(const QStringList &paths, const QString &archivePath, const UploadedShare &share);
    void setLoading(bool loading);
    void setZipping(bool zipping);
    void setLink(std::optional<QString> link);
    void setFileName(const QString &fileName);
    void setProgress(double progress);
    void setPrivateRepository(bool isPrivate);

    bool m_loading = false;
    bool m_zipping = false;
    std::optional<QString> m_link;
    QString m_fileName;
    double m_progress = -1;
    bool m_privateRepository = false;
    //! The runs that accepted files, counted; the last one owns the state.
    quint64 m_newestRun = 0;
    //! The newest run's control while it is busy.
    QPointer<TransferControl> m_newestControl;
    //! The one the latest run asked the registry for.
    GithubService *m_githubService;
    ZipService &m_zipService;
    std::unique_ptr<FileDialog> m_fileDialog;
};
