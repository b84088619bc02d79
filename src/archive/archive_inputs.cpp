// SPDX-License-Identifier: MIT
#include "archive/archive_inputs.h"

#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "archive/thread_compressor.h"
#include "archive/zip_records.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#endif

namespace archive_inputs {

// Looks at every input before the archive exists, so a missing file, a folder or a file too large
// refuses the archive without leaving a partial one behind.
std::vector<Input> check(const QStringList &files, const ZipLimits &limits)
{
    if (files.isEmpty())
        throw FileSystemError(QStringLiteral("There are no files to put into the archive."));
    if (std::uint64_t(files.size()) > limits.maxEntries) {
        throw ArchiveTooLargeError(
            QStringLiteral(
                "Cannot build an archive of %1 files: a ZIP archive without ZIP64 holds at most %2.")
                .arg(files.size())
                .arg(limits.maxEntries));
    }
    std::vector<Input> inputs;
    inputs.reserve(size_t(files.size()));
    std::uint64_t worstEnd = 0;
    std::uint64_t centralSize = 0;
    for (const QString &path : files) {
        const QFileInfo info(path);
        const QString shown = QDir::toNativeSeparators(path);
        if (!info.exists())
            throw FileSystemError(QStringLiteral("Cannot add \"%1\": the file does not exist.").arg(shown));
        if (info.isDir())
            throw FileSystemError(
                QStringLiteral("Cannot add \"%1\": it is a folder, not a file.").arg(shown));
        // Opening a pipe or a device could wait forever or read without end.
        if (!info.isFile())
            throw FileSystemError(QStringLiteral("Cannot add \"%1\": it is not a regular file.").arg(shown));
        Input input{path, entryName(path), std::uint64_t(info.size())};
        if (input.size > limits.maxEntrySize) {
            throw ArchiveTooLargeError(QStringLiteral("Cannot add \"%1\": files of 4 GiB or more need ZIP64 "
                                                      "archives, which Velmo does not write.")
                                           .arg(shown));
        }
        worstEnd += zip_records::localHeaderSize + std::uint64_t(input.name.size()) +
                    thread_compressor::bound(input.size);
        centralSize += zip_records::centralHeaderSize + std::uint64_t(input.name.size());
        inputs.push_back(std::move(input));
    }
    if (worstEnd > limits.maxArchiveSize || centralSize > limits.maxArchiveSize) {
        throw ArchiveTooLargeError(QStringLiteral("Cannot build the archive: together the files could reach "
                                                  "4 GiB, which needs ZIP64, which Velmo does not write."));
    }
    return inputs;
}

QByteArray entryName(const QString &path)
{
    const QStringList parts = QFileInfo(path).fileName().split(u'\\');
    QStringList safe;
    safe.reserve(parts.size());
    for (const QString &part : parts)
        safe.append(part.isEmpty() || part == u"." || part == u".." ? QStringLiteral("_") : part);
    return safe.join(u'/').toUtf8();
}

std::uint32_t fileMode(const QFile &file)
{
#ifdef Q_OS_UNIX
    struct stat status
    {
    };
    if (::fstat(file.handle(), &status) != 0)
        failToRead(file.fileName(), QString::fromLocal8Bit(std::strerror(errno)));
    return std::uint32_t(status.st_mode) & 0xFFFF;
#else
    constexpr std::uint32_t regularFile = 0100000;
    std::uint32_t mode = regularFile;
    const QFileDevice::Permissions p = file.permissions();
    const std::pair<QFileDevice::Permission, std::uint32_t> bits[] = {
        {QFileDevice::ReadOwner, 0400}, {QFileDevice::WriteOwner, 0200}, {QFileDevice::ExeOwner, 0100},
        {QFileDevice::ReadGroup, 040},  {QFileDevice::WriteGroup, 020},  {QFileDevice::ExeGroup, 010},
        {QFileDevice::ReadOther, 04},   {QFileDevice::WriteOther, 02},   {QFileDevice::ExeOther, 01}};
    for (const auto &[permission, bit] : bits) {
        if (p.testFlag(permission))
            mode |= bit;
    }
    return mode;
#endif
}

void failToRead(const QString &path, const QString &reason)
{
    throw FileSystemError(
        QStringLiteral("Cannot read \"%1\": %2").arg(QDir::toNativeSeparators(path), reason));
}

} // namespace archive_inputs
