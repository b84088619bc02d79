// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "platform/errors.h"

//! The archive would need ZIP64 records (an entry of 4 GiB or more, more than 65,535 entries,
//! offsets beyond 32 bits), which Velmo does not write.
class ArchiveTooLargeError final : public VelmoError
{
public:
    using VelmoError::VelmoError;
};

//! What a ZIP archive without ZIP64 records can hold. Each 32-bit field keeps its all-ones value
//! free, because readers take that value as a pointer to a ZIP64 record.
struct ZipLimits
{
    std::uint64_t maxEntries = 65535;
    std::uint64_t maxEntrySize = 0xFFFFFFFEu;
    //! Bound on every offset and on the central directory's size.
    std::uint64_t maxArchiveSize = 0xFFFFFFFEu;
};

struct ZipBuildOptions
{
    ZipLimits limits;
    //! Read once, when the archive file has been created: the one time stamp of every entry.
    std::function<QDateTime()> clock = [] {
        return QDateTime::currentDateTime();
    };
    //! Threads that compress entries of one archive; 0 means one per core.
    int threads = 0;
    //! Bytes of input and compressed output held at once, beyond the one piece always allowed.
    std::int64_t memoryBudget = std::int64_t(64) << 20;
    //! A file larger than this is read and compressed in pieces of this size, on several threads,
    //! joined into one Deflate stream: a large file then costs a few pieces of memory, not its size
    //! twice over, and no longer leaves the other cores idle. Smaller files are one piece; 0 never
    //! splits a file.
    std::uint64_t chunkSize = std::uint64_t(2) << 20;
    //! Compress only on helper threads of lower priority, the calling thread only writing: a
    //! window drawn meanwhile then gets the cores first whenever it needs them.
    bool lowPriority = false;
};

//! Writes one ZIP archive from a list of files, blocking the calling thread: each file becomes one
//! raw-Deflate entry named after its base name, in the list's order, all with one time stamp. The
//! entries, and the pieces of large files, are compressed on several threads and written in order.
//! Needs no registry, so tests and benchmarks drive it directly.
class ZipArchiveBuilder final
{
public:
    explicit ZipArchiveBuilder(ZipBuildOptions options = {});

    //! Checks every input and the limits first, so a refused archive leaves no file behind; then
    //! creates `archivePath` readable and writable by its owner only and writes the archive.
    //! Throws FileSystemError naming the file that failed, or ArchiveTooLargeError.
    void build(const QString &archivePath, const QStringList &files) const;

    //! The entry name of `path`: its base name as UTF-8, back-slashes made "/", and any empty, "."
    //! or ".." part made "_" so that no entry escapes the folder it is extracted into.
    [[nodiscard]] static QByteArray entryName(const QString &path);

private:
    ZipBuildOptions m_options;
};
