// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

//! One entry as an archive must hold it.
struct ExpectedEntry
{
    QByteArray name;
    QByteArray content;
};

//! Reads an archive back with programs that share no code with Velmo (Python's zipfile, Info-ZIP
//! unzip, 7-Zip) and lists every way in which what they read differs from what was put in.
class ArchiveReaders final
{
public:
    ArchiveReaders() = delete;

    //! zipfile: the names' bytes, sizes and contents of every entry in order, CRCs checked.
    [[nodiscard]] static QStringList checkWithPython(const QString &archive,
                                                     const QList<ExpectedEntry> &expected);
    //! unzip: `-t` passes, `-Z1` lists the names in order, `-p` gives every content in order.
    [[nodiscard]] static QStringList checkWithUnzip(const QString &archive,
                                                    const QList<ExpectedEntry> &expected);
    //! 7-Zip: `t` passes, `l -slt` lists the names in order, `x -so` gives every content in order.
    [[nodiscard]] static QStringList checkWith7Zip(const QString &archive,
                                                   const QList<ExpectedEntry> &expected);

    //! The entries of `files` as their base names in UTF-8 and their current content.
    [[nodiscard]] static QList<ExpectedEntry> entriesOf(const QStringList &files);
};
