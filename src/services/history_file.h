// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include "services/history_entry.h"

//! The history's one JSON file: read whole, written whole through a temporary file renamed over
//! the old one, readable and writable by its owner only. It holds what each share left on GitHub
//! and never a setting.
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

    //! The file's bytes for `entries`.
    [[nodiscard]] static QByteArray encode(const QList<HistoryEntry> &entries);
    //! The entries in `bytes`; FileSystemError saying what is wrong when they are not a history.
    [[nodiscard]] static QList<HistoryEntry> decode(const QByteArray &bytes);

    //! Larger than any history of the newest 1,000 shares: a file beyond it is not one.
    static constexpr qint64 sizeLimit = qint64(16) << 20;

private:
    QString m_path;
};
