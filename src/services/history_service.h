// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <functional>
#include <optional>

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include "services/history_entry.h"
#include "services/history_file.h"

class ToastService;

//! The history of every finished share, newest first: kept in the configuration folder, the newest
//! 1,000 of them, and taken back from GitHub on request. Read from its file on first use; a file
//! that cannot be read is set aside, said once, and a new history begun: the history never stops
//! the program or a share.
class HistoryService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryService)

public:
    using Clock = std::function<QDateTime()>;

    //! How many shares the history keeps.
    static constexpr qsizetype capacity = 1000;

    //! The history kept at `path`; `clock` names a damaged file set aside.
    explicit HistoryService(QString path = defaultPath(), Clock clock = &QDateTime::currentDateTime);
    //! Waits for the file to be written.
    ~HistoryService() override;

    //! "history.json" in the user's configuration folder for Velmo.
    [[nodiscard]] static QString defaultPath();

    //! Every share kept, newest first.
    [[nodiscard]] const QList<HistoryEntry> &entries();
    //! The share kept under `key` (HistoryEntry::key), if any.
    [[nodiscard]] std::optional<HistoryEntry> entry(const QString &key);

    //! Keeps `entry` as the newest share and has the file written; the oldest beyond the capacity
    //! goes. Never throws: a file that cannot be written is logged, and the share stays in the
    //! history for as long as the program runs.
    void record(HistoryEntry entry);

    //! Waits until the file holds every change made so far.
    void waitForSaved();

    //! Deletes the share kept under `key` from GitHub (GithubService::deleteShare, with the settings
    //! in force now), then from the history. Fails with the words of GitHub's refusal and keeps the
    //! share; a key not in the history is nothing to do.
    [[nodiscard]] QCoro::Task<void> remove(QString key);

    //! Keeps `link` as the link of the share under `key` (a sealed share's whole link, which the
    //! history holds only when the person asks for it), and has the file written.
    void keepLink(const QString &key, const QString &link);

signals:
    //! A share was kept at `row`.
    void inserted(qsizetype row);
    //! The share at `row` left the history.
    void removed(qsizetype row);
    //! The share at `row` changed (its link).
    void changed(qsizetype row);

private:
    void loadOnce();
    void save();
    void drop(const QString &key);

    HistoryFile m_file;
    //! Writes the file off the UI thread, one write at a time in the order asked.
    QThreadPool m_writer;
    //! The newest write asked for: an older one still waiting is skipped.
    std::atomic<quint64> m_latestSave{0};
    Clock m_clock;
    ToastService &m_toastService;
    bool m_loaded = false;
    //! The file could be neither read nor set aside: the history lives in memory only.
    bool m_readOnly = false;
    QList<HistoryEntry> m_entries;
};
