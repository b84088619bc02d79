// SPDX-License-Identifier: MIT
#include "archive/archive_inputs.h"

#include <algorithm>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "archive/thread_compressor.h"
#include "archive/zip_records.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#endif

namespace archive_inputs {
namespace {

// Links inside a folder may lead into the same folders again and again: counting past the limit
// stops this many times beyond it.
constexpr std::uint64_t countGuardFactor = 16;

// A folder's entries begin with its own name, or, when an item before it or a plain file already
// takes that name, with the first of "NAME (2)", "NAME (3)" and on that none takes: a file and a
// folder of one name could not both be unpacked.
QByteArray folderName(const QString &folder, QSet<QByteArray> &taken)
{
    const QByteArray own = entryName(QDir::cleanPath(folder));
    QByteArray name = own;
    for (int n = 2; taken.contains(name); ++n)
        name = own + " (" + QByteArray::number(n) + ')';
    taken.insert(name);
    return name;
}

} // namespace

// Looks at every input before the archive exists, so a missing file, a file too large or too many
// of them refuse the archive without leaving a partial one behind.
Checked check(const QStringList &files, const ZipLimits &limits)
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
    QSet<QByteArray> taken;
    for (const QString &path : files) {
        if (!QFileInfo(path).isDir())
            taken.insert(entryName(path).split('/').constFirst());
    }
    Checked checked;
    std::vector<Input> &inputs = checked.inputs;
    inputs.reserve(size_t(files.size()));
    std::uint64_t worstEnd = 0;
    std::uint64_t centralSize = 0;
    std::uint64_t entries = 0;
    bool countCut = false;
    bool folders = false;
    const auto add = [&](Input input, const QString &shown) {
        if (input.size > limits.maxEntrySize) {
            throw ArchiveTooLargeError(QStringLiteral("Cannot add \"%1\": files of 4 GiB or more need ZIP64 "
                                                      "archives, which Velmo does not write.")
                                           .arg(shown));
        }
        worstEnd += zip_records::localHeaderSize + std::uint64_t(input.name.size()) +
                    thread_compressor::bound(input.size);
        centralSize += zip_records::centralHeaderSize + std::uint64_t(input.name.size());
        inputs.push_back(std::move(input));
    };
    for (const QString &path : files) {
        const QFileInfo info(path);
        const QString shown = QDir::toNativeSeparators(path);
        if (!info.exists())
            throw FileSystemError(QStringLiteral("Cannot add \"%1\": the file does not exist.").arg(shown));
        if (info.isDir()) {
            folders = true;
            const std::uint64_t room = entries <= limits.maxEntries ? limits.maxEntries - entries + 1 : 0;
            folder_tree::Tree tree =
                folder_tree::walk(path, folderName(path, taken), room,
                                  std::max<std::uint64_t>(limits.maxEntries, 1) * countGuardFactor);
            entries += tree.entryCount;
            countCut = tree.countCut;
            checked.folderFiles.push_back(std::int64_t(tree.files));
            checked.leftOut += tree.leftOut;
            for (folder_tree::Entry &entry : tree.entries) {
                const QString entryShown = QDir::toNativeSeparators(entry.path);
                add(Input{std::move(entry.path), std::move(entry.name), entry.size, true, entry.directory,
                          entry.mode},
                    entryShown);
            }
            // Refused already: the rest need not be walked.
            if (countCut)
                break;
            continue;
        }
        // Opening a pipe or a device could wait forever or read without end.
        if (!info.isFile())
            throw FileSystemError(QStringLiteral("Cannot add \"%1\": it is not a regular file.").arg(shown));
        add(Input{path, entryName(path), std::uint64_t(info.size())}, shown);
        ++entries;
        checked.folderFiles.push_back(-1);
    }
    if (folders && (entries > limits.maxEntries || countCut)) {
        throw ArchiveTooLargeError(QStringLiteral("Cannot build an archive of %1%2 entries (files and empty "
                                                  "folders): a ZIP archive without ZIP64 holds at most %3.")
                                       .arg(countCut ? QStringLiteral("more than ") : QString())
                                       .arg(countCut ? entries - 1 : entries)
                                       .arg(limits.maxEntries));
    }
    if (worstEnd > limits.maxArchiveSize || centralSize > limits.maxArchiveSize) {
        throw ArchiveTooLargeError(QStringLiteral("Cannot build the archive: together the files could reach "
                                                  "4 GiB, which needs ZIP64, which Velmo does not write."));
    }
    return checked;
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
