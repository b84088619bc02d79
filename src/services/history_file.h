// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include "services/history_entry.h"

//! The history's one JSON file: read whole, written whole through a temporary file renamed over
//! the old one, readable and writable by its owner only, one Velmo process at a time. It holds what
//! each share left on GitHub and never a setting.
class HistoryFile final
{
public:
    explicit HistoryFile(QString path);

    [[nodiscard]] const QString &path() const { return m_path; }

    //! What load() found.
    struct Loaded
    {
        //! Newest first, as written.
        QList<HistoryEntry> entries;
        //! Where a damaged or unreadable file was moved; empty when none was.
        QString setAsideAs;
        //! Why it was set aside.
        QString problem;
    };

    //! The entries the file holds; none when there is no file yet. A file that cannot be read or
    //! is not a history is renamed beside itself with `now` in its name ("history.damaged-
    //! 20240303-140509.json") so that a new one can begin, and nothing of it is used. Throws only
    //! when such a file cannot be moved out of the way either (FileSystemError).
    [[nodiscard]] Loaded load(const QDateTime &now) const;

    //! Replaces the file with `entries` (newest first), whole or not at all. FileSystemError.
    void save(const QList<HistoryEntry> &entries) const;

    //! Replaces the file with what merge() makes of it as it is now (read as load() reads it, a
    //! damaged one set aside) and of `added` and `removed`, while no other Velmo writes it, so that
    //! every share another process kept meanwhile stays. Gives what was written, and in `setAside`
    //! what load() set aside, if anything. FileSystemError, and the file is as it was.
    [[nodiscard]] QList<HistoryEntry> saveMerged(const QList<HistoryEntry> &added,
                                                 const QSet<QString> &removed, const QDateTime &now,
                                                 Loaded *setAside = nullptr) const;

    //! The history `onDisk` once one process's changes are made to it: the shares it kept
    //! (`added`) in, those it took away (keys, HistoryEntry::key, in `removed`) out, every other
    //! share as it is. Newest first by the time shared, at most `capacity`.
    [[nodiscard]] static QList<HistoryEntry> merge(const QList<HistoryEntry> &onDisk,
                                                   const QList<HistoryEntry> &added,
                                                   const QSet<QString> &removed, qsizetype capacity);

    //! Why `entry` cannot be kept (a field longer than the file may hold), or nothing when it can.
    [[nodiscard]] static std::optional<QString> whyNotKept(const HistoryEntry &entry);

    //! The file's bytes for `entries`: the first `capacity` of those whyNotKept() lets through, so
    //! that whatever it is handed, the file is one decode() and load() read.
    [[nodiscard]] static QByteArray encode(const QList<HistoryEntry> &entries);
    //! The entries in `bytes`; FileSystemError saying what is wrong when they are not a history.
    [[nodiscard]] static QList<HistoryEntry> decode(const QByteArray &bytes);

    //! How many shares the file keeps.
    static constexpr qsizetype capacity = 1000;
    //! The longest link and download address kept (UTF-16 units): longer is not a link.
    static constexpr qsizetype maxLinkLength = 2000;
    //! The longest file name, archive name, path in the repository or asset name kept.
    static constexpr qsizetype maxNameLength = 1024;
    //! The longest "OWNER/NAME" kept; GitHub's own limits make it at most 140.
    static constexpr qsizetype maxRepositoryLength = 256;
    //! The longest blob hash, and the longest time stamp, kept.
    static constexpr qsizetype maxShortTextLength = 128;
    //! The most one entry can take in the file: every text at its longest, each unit written as a
    //! six-byte escape (as control characters are), and the numbers, names and spacing around them.
    static constexpr qint64 maxEntryBytes =
        6 * (2 * maxLinkLength + 3 * maxNameLength + maxRepositoryLength + 2 * maxShortTextLength) + 1024;
    //! The largest file the writer can make, and so the largest the reader takes: beyond it a file
    //! is not a history.
    static constexpr qint64 sizeLimit = 1024 + capacity * maxEntryBytes;

private:
    [[nodiscard]] Loaded loadUnlocked(const QDateTime &now) const;

    QString m_path;
};
