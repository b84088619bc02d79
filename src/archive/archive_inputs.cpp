// SPDX-License-Identifier: MIT
#include "archive/archive_inputs.h"

#include <algorithm>
#include <optional>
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
#include <dirent.h>
#include <sys/stat.h>
#endif

#ifdef Q_OS_WIN
#include <io.h>

// windows.h first: the others need what it declares.
#include <windows.h>
#endif

namespace archive_inputs {
namespace {

#ifdef Q_OS_WIN
//! The stamp of the open file `handle`: its size, last write, and which file it is (the volume's
//! serial number and the file's index on it), so that a file replaced under the same name and
//! size is told apart; Windows' stat() gives no file index.
std::optional<Stamp> stampOfHandle(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION information{};
    if (handle == INVALID_HANDLE_VALUE || !::GetFileInformationByHandle(handle, &information))
        return std::nullopt;
    // 100-nanosecond intervals since 1601.
    constexpr std::int64_t unixEpoch = 116444736000000000;
    const auto written = std::int64_t((std::uint64_t(information.ftLastWriteTime.dwHighDateTime) << 32) |
                                      information.ftLastWriteTime.dwLowDateTime);
    return Stamp{(std::uint64_t(information.nFileSizeHigh) << 32) | information.nFileSizeLow,
                 (written - unixEpoch) * 100, std::uint64_t(information.dwVolumeSerialNumber),
                 (std::uint64_t(information.nFileIndexHigh) << 32) | information.nFileIndexLow};
}
#endif

#ifdef Q_OS_UNIX
Stamp stampOf(const struct stat &status)
{
    return Stamp{std::uint64_t(status.st_size),
                 std::int64_t(status.st_mtim.tv_sec) * 1000000000 + std::int64_t(status.st_mtim.tv_nsec),
                 std::uint64_t(status.st_dev), std::uint64_t(status.st_ino)};
}
#endif

//! The stamp of the file at `path`, which `info` describes.
Stamp stampOf(const QString &path, const QFileInfo &info)
{
#ifdef Q_OS_UNIX
    Q_UNUSED(info)
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        failToRead(path, QString::fromLocal8Bit(std::strerror(errno)));
    return stampOf(status);
#else
    // Asking for the attributes alone, and letting others read, write and delete meanwhile.
    const HANDLE handle =
        ::CreateFileW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()), FILE_READ_ATTRIBUTES,
                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    const std::optional<Stamp> stamp = stampOfHandle(handle);
    if (handle != INVALID_HANDLE_VALUE)
        ::CloseHandle(handle);
    if (stamp)
        return *stamp;
    return Stamp{std::uint64_t(std::max<qint64>(info.size(), 0)),
                 info.lastModified().toMSecsSinceEpoch() * 1000000, 0, 0};
#endif
}

#ifdef Q_OS_UNIX
//! Whether the folder `parent` holds an entry whose name on disk is not UTF-8 and reads as `name`.
//! Qt's own listings leave such names out.
bool holdsUnreadableName(const QString &parent, const QString &name)
{
    DIR *folder = ::opendir(QFile::encodeName(parent).constData());
    if (!folder)
        return false;
    bool found = false;
    while (const dirent *entry = ::readdir(folder)) {
        const QByteArray bytes(entry->d_name);
        if (!bytes.isValidUtf8() && QFile::decodeName(bytes) == name) {
            found = true;
            break;
        }
    }
    ::closedir(folder);
    return found;
}
#endif

//! The part of `path` whose name on disk is not UTF-8, if that is why `path` names no file. Qt
//! reads such a name as UTF-8 with U+FFFD in place of each byte it cannot read, wherever a name
//! comes from (a drop, the file dialog, the command line), and the name so read opens nothing.
std::optional<QString> partNotUtf8(const QString &path)
{
#ifdef Q_OS_UNIX
    if (!path.contains(QChar::ReplacementCharacter))
        return std::nullopt;
    QString part = QFileInfo(path).absoluteFilePath();
    for (;;) {
        const QFileInfo info(part);
        if (info.exists())
            return std::nullopt;
        const QString parent = info.absolutePath();
        if (parent == part)
            return std::nullopt;
        if (info.fileName().contains(QChar::ReplacementCharacter) &&
            holdsUnreadableName(parent, info.fileName()))
            return part;
        part = parent;
    }
#else
    Q_UNUSED(path)
    return std::nullopt;
#endif
}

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
        if (!info.exists()) {
            const std::optional<QString> notUtf8 = partNotUtf8(path);
            if (notUtf8 && *notUtf8 == QFileInfo(path).absoluteFilePath())
                throw FileSystemError(
                    QStringLiteral("Cannot add \"%1\": its name is not valid UTF-8, which is "
                                   "all Velmo can open; rename it and share it again.")
                        .arg(shown));
            if (notUtf8)
                throw FileSystemError(
                    QStringLiteral("Cannot add \"%1\": the name of the folder \"%2\" is not "
                                   "valid UTF-8, which is all Velmo can open; rename the "
                                   "folder and share the file again.")
                        .arg(shown, QDir::toNativeSeparators(*notUtf8)));
            throw FileSystemError(QStringLiteral("Cannot add \"%1\": the file does not exist.").arg(shown));
        }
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
                Input input{std::move(entry.path),
                            std::move(entry.name),
                            entry.size,
                            true,
                            entry.directory,
                            entry.mode};
                // What the pipeline compares the file with as it reads it: it may change after the walk.
                if (!input.directory) {
                    input.stamp = stampOf(input.path, QFileInfo(input.path));
                    input.size = input.stamp.size;
                }
                add(std::move(input), entryShown);
            }
            // Refused already: the rest need not be walked.
            if (countCut)
                break;
            continue;
        }
        // Opening a pipe or a device could wait forever or read without end.
        if (!info.isFile())
            throw FileSystemError(QStringLiteral("Cannot add \"%1\": it is not a regular file.").arg(shown));
        Input input{path, entryName(path)};
        input.stamp = stampOf(path, info);
        input.size = input.stamp.size;
        add(std::move(input), shown);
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

Stamp stampOf(const QFile &file)
{
#ifdef Q_OS_UNIX
    struct stat status
    {
    };
    if (::fstat(file.handle(), &status) != 0)
        failToRead(file.fileName(), QString::fromLocal8Bit(std::strerror(errno)));
    return stampOf(status);
#else
    if (const std::optional<Stamp> stamp = stampOfHandle(HANDLE(::_get_osfhandle(file.handle()))))
        return *stamp;
    return Stamp{std::uint64_t(std::max<qint64>(file.size(), 0)),
                 file.fileTime(QFileDevice::FileModificationTime).toMSecsSinceEpoch() * 1000000, 0, 0};
#endif
}

void failChanged(const QString &path)
{
    throw FileSystemError(QStringLiteral("%1 changed while it was being packed; share it again.")
                              .arg(QFileInfo(path).fileName()));
}

} // namespace archive_inputs
