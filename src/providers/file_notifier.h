// SPDX-License-Identifier: MIT
#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class FileService;

//! The share state as the screen watches it: forwards FileService's fields as properties, starts
//! the share runs the screen asks for, cancels the one it shows, and announces the end of each run:
//! finished, failed or cancelled.
class FileNotifier final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileNotifier)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool zipping READ zipping NOTIFY zippingChanged)
    Q_PROPERTY(QString link READ link NOTIFY linkChanged)
    Q_PROPERTY(bool hasLink READ hasLink NOTIFY linkChanged)
    Q_PROPERTY(QString fileName READ fileName NOTIFY fileNameChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    Q_PROPERTY(bool privateRepository READ privateRepository NOTIFY privateRepositoryChanged)

public:
    explicit FileNotifier(QObject *parent = nullptr);

    [[nodiscard]] bool loading() const;
    [[nodiscard]] bool zipping() const;
    //! The link of the last finished run, "" while there is none (see hasLink).
    [[nodiscard]] QString link() const;
    [[nodiscard]] bool hasLink() const;
    [[nodiscard]] QString fileName() const;
    //! The part of the archive sent, 0 to 1, or -1 when nothing measures it.
    [[nodiscard]] double progress() const;
    [[nodiscard]] bool privateRepository() const;

    //! Starts a run from the file dialog without waiting for it. A failure is logged by the
    //! top-level handler and announced through failed(); a cancel through cancelled().
    Q_INVOKABLE void getLinkFromFilePicker();
    //! Starts a run with the dropped items without waiting for it; failures as above.
    Q_INVOKABLE void getLinkFromDroppedFiles(const QList<QUrl> &items);
    //! Cancels the run the screen shows, if one is busy.
    Q_INVOKABLE void cancel();

signals:
    //! Sent once when a run has finished (a cancelled dialog and an empty drop included).
    void notified();
    //! Sent once when a run has failed, with a short reason a user can read.
    void failed(const QString &reason);
    //! Sent once when the person cancelled a run; nothing is logged as an error.
    void cancelled();

    void loadingChanged();
    void zippingChanged();
    void linkChanged();
    void fileNameChanged();
    void progressChanged();
    void privateRepositoryChanged();

private:
    void startRun(QCoro::Task<void> run);

    FileService &m_fileService;
};
