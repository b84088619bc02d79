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
//! the program or a share. Each write merges with the file as it is then (HistoryFile::saveMerged),
//! so the shares other Velmo processes kept meanwhile stay, and join this list.
class HistoryService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryService)

public:
    using Clock = std::function<QDateTime()>;

    //! How many shares the history keeps.
    static constexpr qsizetype capacity = HistoryFile::capacity;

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
    //! goes. Never throws: a file that cannot be written is logged and said in a toast, and the
    //! share stays in the history for as long as the program runs; an entry the file cannot hold (a
    //! link longer than any link) is not kept, and that is logged and said too.
    void record(HistoryEntry entry);

    //! Waits until the file holds every change made so far.
    void waitForSaved();

    //! Deletes the share kept under `key` from GitHub (GithubService::deleteShare, with the settings
    //! in force now), then from the history. Fails with the words of GitHub's refusal and keeps the
    //! share; a key not in the history is nothing to do. A share already deleted as it expired only
    //! leaves the history.
    [[nodiscard]] QCoro::Task<void> remove(QString key);

    //! Keeps `link` as the link of the share under `key` (a sealed share's whole link, which the
    //! history holds only when the person asks for it), and has the file written.
    void keepLink(const QString &key, const QString &link);
    //! Keeps that the share under `key` was deleted from GitHub at `at`, as it expired, and has the
    //! file written; the share stays in the history. A key not in the history is nothing to do.
    void markDeleted(const QString &key, const QDateTime &at);

signals:
    //! A share was kept at `row`.
    void inserted(qsizetype row);
    //! The share at `row` left the history.
    void removed(qsizetype row);
    //! What the history keeps of the share at `row` has changed.
    void changed(qsizetype row);

private:
    void loadOnce();
    //! Has the file written; `failure` begins the toast that says it could not be.
    void save(const QString &failure);
    void drop(const QString &key);
    //! The file holds `merged`, every change up to `upTo` made: the list takes in what other
    //! processes changed, keeping this one's changes that came later.
    void takeSaved(quint64 upTo, const QList<HistoryEntry> &merged);
    //! Logs `logged` with `details`, and shows `text` in a toast.
    void tell(const QString &logged, QString text, const QString &details, const QString &trace);

    HistoryFile m_file;
    //! Writes the file off the UI thread, one write at a time in the order asked.
    QThreadPool m_writer;
    //! The newest write asked for: an older one still waiting is skipped.
    std::atomic<quint64> m_latestSave{0};
    //! A share this process kept, or (by its key) took away.
    struct Change
    {
        quint64 number = 0;
        std::optional<HistoryEntry> added;
        QString removed;
    };
    //! This process's changes, in order, not yet known to be in the file (UI thread).
    QList<Change> m_changes;
    quint64 m_lastChange = 0;
    //! The last change the file holds: the writer's alone.
    quint64 m_written = 0;
    Clock m_clock;
    ToastService &m_toastService;
    bool m_loaded = false;
    //! The file could be neither read nor set aside: the history lives in memory only.
    bool m_readOnly = false;
    QList<HistoryEntry> m_entries;
};
