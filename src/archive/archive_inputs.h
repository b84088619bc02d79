// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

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

//! One file to be added, as it was when checked.
struct Input
{
    QString path;
    QByteArray name;
    std::uint64_t size = 0;
    Stamp stamp;
};

//! Every file as an Input, in order, once each has been found to be a regular file within
//! `limits` and the archive of them all, compressed at worst, also fits. Throws FileSystemError
//! naming the first file that cannot be added, or ArchiveTooLargeError.
[[nodiscard]] std::vector<Input> check(const QStringList &files, const ZipLimits &limits);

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
