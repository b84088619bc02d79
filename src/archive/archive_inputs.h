// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "archive/folder_tree.h"
#include "archive/zip_limits.h"

class QFile;

//! The files an archive is built from, checked before the archive exists: each one's name inside
//! the archive, its size and its mode, and the failures reading one can raise.
namespace archive_inputs {

//! What says that a file is still the one that was checked: its size, when it was last changed
//! and, where the system tells, which file it is.
struct Stamp
{
    std::uint64_t size = 0;
    //! Nanoseconds since the epoch, as precise as the file system keeps it.
    std::int64_t modified = 0;
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    friend bool operator==(const Stamp &, const Stamp &) = default;
};

//! One file to be added, as it was when checked, or a folder's own entry.
struct Input
{
    QString path;
    QByteArray name;
    std::uint64_t size = 0;
    //! Part of a folder's tree, whose entries say they were made on Unix so that readers restore
    //! their modes.
    bool inTree = false;
    //! A folder's own entry: no content, its mode taken when the folder was walked.
    bool directory = false;
    std::uint32_t mode = 0;
    //! A file's stamp when it was checked; none for a folder's own entry.
    Stamp stamp;
};

//! The inputs of one archive, and what its folders gave and left out.
struct Checked
{
    std::vector<Input> inputs;
    //! For each item given, in order: the files of its tree for a folder, -1 for a plain file.
    std::vector<std::int64_t> folderFiles;
    folder_tree::LeftOut leftOut;
};

//! Every item as the Inputs of its entries, in order: a plain file as one entry named after its
//! base name, a folder as the entries of its tree, named after the folder (a second folder of a
//! name already taken by an item before or by a plain file gets " (2)", and so on). Each file has
//! been found to be a regular file within `limits`, and the archive of them all, compressed at
//! worst, also fits. Throws FileSystemError naming the first item that cannot be added, or
//! ArchiveTooLargeError.
[[nodiscard]] Checked check(const QStringList &items, const ZipLimits &limits);

//! The entry name of `path`: its base name as UTF-8, back-slashes made "/", and any empty, "."
//! or ".." part made "_" so that no entry escapes the folder it is extracted into.
[[nodiscard]] QByteArray entryName(const QString &path);

//! The POSIX mode bits of the open `file` (type and permissions), as the archive records them.
[[nodiscard]] std::uint32_t fileMode(const QFile &file);

//! Throws the FileSystemError of a file that could not be read.
[[noreturn]] void failToRead(const QString &path, const QString &reason);

//! The stamp of the open `file` now (FileSystemError when the system cannot tell).
[[nodiscard]] Stamp stampOf(const QFile &file);

//! Throws the FileSystemError of a file that was not the same from its check to the end of its
//! reading, so that its entry would hold a mix of what it was and what it became.
[[noreturn]] void failChanged(const QString &path);

} // namespace archive_inputs
