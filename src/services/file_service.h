// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

class FileDialog;
class GithubService;
class ZipService;
struct UploadedShare;

//! Carries one share from the user's files to the link, and holds the share state the screen shows.
//! The state is written on the UI thread only; each field announces its changes.
class FileService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileService)

public:
    FileService();
    ~FileService() override;

    //! True from the moment a run has accepted its files until its upload step has returned.
    [[nodiscard]] bool loading() const { return m_loading; }
    //! True while the archive is being built.
    [[nodiscard]] bool zipping() const { return m_zipping; }
    //! The link of the last finished run; absent from the start of every run.
    [[nodiscard]] const std::optional<QString> &link() const { return m_link; }
    //! The archive's base name once it exists; "" while a run builds it; kept after the run.
    [[nodiscard]] const QString &fileName() const { return m_fileName; }

    //! Opens the file dialog and shares the chosen files; a cancelled dialog only clears the link.
    [[nodiscard]] QCoro::Task<void> getLinkFromFilePicker();
    //! Shares the dropped items (file URIs, in drop order); an empty drop only clears the link.
    [[nodiscard]] QCoro::Task<void> getLinkFromDroppedFiles(QList<QUrl> items);

    //! Replaces the platform's file dialog (tests script it).
    void setFileDialog(std::unique_ptr<FileDialog> dialog);

signals:
    void loadingChanged();
    void zippingChanged();
    void linkChanged();
    void fileNameChanged();

private:
    [[nodiscard]] QCoro::Task<void> shareFiles(QStringList paths, QList<QUrl> unreadable);

    //! Keeps the finished share of `paths`, packed into `archivePath`, in the history.
    void recordInHistory(const QStringList &paths, const QString &archivePath, const UploadedShare &share);
    void setLoading(bool loading);
    void setZipping(bool zipping);
    void setLink(std::optional<QString> link);
    void setFileName(const QString &fileName);

    bool m_loading = false;
    bool m_zipping = false;
    std::optional<QString> m_link;
    QString m_fileName;
    //! The one the latest run asked the registry for.
    GithubService *m_githubService;
    ZipService &m_zipService;
    std::unique_ptr<FileDialog> m_fileDialog;
};
