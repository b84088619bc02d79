// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <utility>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

//! One entry as an archive must hold it. A name ending in "/" is a folder's own entry.
struct ExpectedEntry
{
    ExpectedEntry() = default;
    ExpectedEntry(QByteArray name_, QByteArray content_, std::optional<quint32> mode_ = std::nullopt)
        : name(std::move(name_)), content(std::move(content_)), mode(mode_)
    {
    }

    QByteArray name;
    QByteArray content;
    //! The mode, type bits included, that readers must find and restore; unchecked when absent.
    std::optional<quint32> mode;
};

//! Reads an archive back with programs that share no code with Velmo (Python's zipfile, Info-ZIP
//! unzip, 7-Zip) and lists every way in which what they read differs from what was put in.
class ArchiveReaders final
{
public:
    ArchiveReaders() = delete;

    //! zipfile: the names' bytes, sizes and contents of every entry in order, CRCs checked; the
    //! modes it reads, and a folder's entry marked as one for MS-DOS too.
    [[nodiscard]] static QStringList checkWithPython(const QString &archive,
                                                     const QList<ExpectedEntry> &expected);
    //! unzip: `-t` passes, `-Z1` lists the names in order, `-p` gives every content in order; with
    //! modes expected, the archive unpacked is the expected tree (unpackedByUnzip).
    [[nodiscard]] static QStringList checkWithUnzip(const QString &archive,
                                                    const QList<ExpectedEntry> &expected);
    //! 7-Zip: `t` passes, `l -slt` lists the names in order (a folder's with "/"), and the modes
    //! it reads, `x -so` gives every content in order.
    [[nodiscard]] static QStringList checkWith7Zip(const QString &archive,
                                                   const QList<ExpectedEntry> &expected);

    //! unzip unpacks the archive into a new folder, which then holds exactly the expected tree:
    //! every file with its bytes, every folder, and the modes expected.
    [[nodiscard]] static QStringList unpackedByUnzip(const QString &archive,
                                                     const QList<ExpectedEntry> &expected);

    //! The entries of `files` as their base names in UTF-8 and their current content.
    [[nodiscard]] static QList<ExpectedEntry> entriesOf(const QStringList &files);
};
