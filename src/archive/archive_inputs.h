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

//! One file to be added, as it was when checked.
struct Input
{
    QString path;
    QByteArray name;
    std::uint64_t size = 0;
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

} // namespace archive_inputs
