// SPDX-License-Identifier: MIT
#include "archive/folder_tree.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "archive/archive_inputs.h"
#include "errors/errors.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace folder_tree {

bool LeftOut::isEmpty() const
{
    return linksOutside == 0 && linksNowhere == 0 && linksInLoops == 0 && pipes == 0 && sockets == 0 &&
           devices == 0 && gitFolders == 0;
}

LeftOut &LeftOut::operator+=(const LeftOut &other)
{
    linksOutside += other.linksOutside;
    linksNowhere += other.linksNowhere;
    linksInLoops += other.linksInLoops;
    pipes += other.pipes;
    sockets += other.sockets;
    devices += other.devices;
    gitFolders += other.gitFolders;
    return *this;
}

namespace {

// A name's length is a 16-bit field.
constexpr qsizetype maxNameBytes = 0xFFFF;

[[noreturn]] void failToList(const QString &folder, const QString &reason)
{
    throw FileSystemError(
        QStringLiteral("Cannot read the folder \"%1\": %2").arg(QDir::toNativeSeparators(folder), reason));
}

struct Resolved
{
    enum class Problem
    {
        None,
        Nowhere,
        Loop,
    };
    QString path;
    Problem problem = Problem::None;
};

// Where a link finally leads, every link on the way followed.
Resolved resolve(const QString &link)
{
#ifdef Q_OS_UNIX
    char *real = ::realpath(QFile::encodeName(link).constData(), nullptr);
    if (!real)
        return {{}, errno == ELOOP ? Resolved::Problem::Loop : Resolved::Problem::Nowhere};
    Resolved resolved{QFile::decodeName(real)};
    std::free(real);
    return resolved;
#else
    const QString canonical = QFileInfo(link).canonicalFilePath();
    return {canonical, canonical.isEmpty() ? Resolved::Problem::Nowhere : Resolved::Problem::None};
#endif
}

// Neither a folder nor a regular file, nor a link: what it is decides the words that say it was
// left out.
void countSpecial(const QString &path, LeftOut &leftOut)
{
#ifdef Q_OS_UNIX
    struct stat status
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &status) == 0) {
        if (S_ISFIFO(status.st_mode)) {
            ++leftOut.pipes;
            return;
        }
        if (S_ISSOCK(status.st_mode)) {
            ++leftOut.sockets;
            return;
        }
    }
#else
    Q_UNUSED(path)
#endif
    ++leftOut.devices;
}

std::uint32_t folderMode(const QString &folder)
{
#ifdef Q_OS_UNIX
    struct stat status
    {
    };
    if (::stat(QFile::encodeName(folder).constData(), &status) != 0)
        failToList(folder, QString::fromLocal8Bit(std::strerror(errno)));
    return std::uint32_t(status.st_mode) & 0xFFFF;
#else
    constexpr std::uint32_t directoryType = 040000;
    std::uint32_t mode = directoryType;
    const QFileDevice::Permissions p = QFileInfo(folder).permissions();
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

// QDir lists an unreadable folder as an empty one; asking first tells the two apart.
QStringList namesIn(const QString &folder)
{
#ifdef Q_OS_UNIX
    DIR *opened = ::opendir(QFile::encodeName(folder).constData());
    if (!opened)
        failToList(folder, QString::fromLocal8Bit(std::strerror(errno)));
    ::closedir(opened);
#else
    if (!QFileInfo(folder).isReadable())
        failToList(folder, QStringLiteral("access denied"));
#endif
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Unsorted);
}

// Walks depth first with a stack of its own, so a deep tree cannot overflow a worker thread's
// smaller stack. The stack holds the folder being listed and every folder it lies in, each where
// it really is: a link to any of them would walk for ever.
class Walker
{
public:
    Walker(const QString &root, std::uint64_t keep, std::uint64_t guard)
        : m_root(root), m_rootPrefix(root.endsWith(u'/') ? root : root + u'/'), m_keep(keep), m_guard(guard)
    {
    }

    Tree walk(const QByteArray &name)
    {
        m_stack.emplace_back(m_root, name);
        list(true);
        while (!m_stack.empty() && !m_tree.countCut) {
            Frame &top = m_stack.back();
            if (top.next < top.folders.size()) {
                auto [real, childName] = top.folders[top.next];
                ++top.next;
                m_stack.emplace_back(std::move(real), std::move(childName));
                list(false);
                continue;
            }
            // A folder with nothing below it in the archive is kept as an entry of its own.
            std::uint64_t below = top.entriesBelow;
            if (below == 0) {
                add(Entry{QString(), top.name + '/', 0, true, folderMode(top.real)});
                below = 1;
            }
            m_stack.pop_back();
            if (!m_stack.empty())
                m_stack.back().entriesBelow += below;
        }
        std::sort(m_tree.entries.begin(), m_tree.entries.end(), [](const Entry &a, const Entry &b) {
            const int order = std::memcmp(a.name.constData(), b.name.constData(),
                                          size_t(std::min(a.name.size(), b.name.size())));
            if (order != 0)
                return order < 0;
            if (a.name.size() != b.name.size())
                return a.name.size() < b.name.size();
            return a.path < b.path;
        });
        return std::move(m_tree);
    }

private:
    struct Frame
    {
        Frame(QString real_, QByteArray name_) : real(std::move(real_)), name(std::move(name_)) {}

        //! Where the folder really is, every link resolved.
        QString real;
        //! Its entry name, without the closing "/".
        QByteArray name;
        //! The folders in it, still to be walked: where each really is, and its entry name.
        std::vector<std::pair<QString, QByteArray>> folders;
        size_t next = 0;
        std::uint64_t entriesBelow = 0;
    };

    bool inside(const QString &path) const { return path == m_root || path.startsWith(m_rootPrefix); }

    bool onStack(const QString &path) const
    {
        return std::any_of(m_stack.cbegin(), m_stack.cend(), [&](const Frame &f) { return f.real == path; });
    }

    void add(Entry entry)
    {
        if (entry.name.size() > maxNameBytes)
            failToList(QString::fromUtf8(entry.name.left(200)) + QStringLiteral("\u2026"),
                       QStringLiteral("the path is longer than a ZIP archive can name"));
        if (!entry.directory)
            ++m_tree.files;
        if (m_tree.entries.size() < m_keep)
            m_tree.entries.push_back(std::move(entry));
        if (++m_tree.entryCount > m_guard)
            m_tree.countCut = true;
    }

    void addFile(const QString &path, QByteArray name, std::uint64_t size)
    {
        add(Entry{path, std::move(name), size, false, 0});
        ++m_stack.back().entriesBelow;
    }

    // Files go in at once; folders wait their turn on the frame.
    void list(bool top)
    {
        const QString folder = m_stack.back().real;
        const QByteArray prefix = m_stack.back().name + '/';
        for (const QString &child : namesIn(folder)) {
            if (m_tree.countCut)
                return;
            const QString path = folder + u'/' + child;
            const QByteArray name = prefix + archive_inputs::entryName(child);
            const QFileInfo info(path);
            if (info.isSymbolicLink() || info.isJunction()) {
                follow(path, name);
            } else if (info.isDir()) {
                if (top && child == u".git")
                    ++m_tree.leftOut.gitFolders;
                else
                    m_stack.back().folders.emplace_back(path, name);
            } else if (info.isFile()) {
                addFile(path, name, std::uint64_t(info.size()));
            } else {
                countSpecial(path, m_tree.leftOut);
            }
        }
    }

    // A link inside the folder is shared as what it leads to, as long as that lies inside too.
    void follow(const QString &link, const QByteArray &name)
    {
        const Resolved target = resolve(link);
        if (target.problem == Resolved::Problem::Loop) {
            ++m_tree.leftOut.linksInLoops;
            return;
        }
        if (target.problem == Resolved::Problem::Nowhere) {
            ++m_tree.leftOut.linksNowhere;
            return;
        }
        if (!inside(target.path)) {
            ++m_tree.leftOut.linksOutside;
            return;
        }
        const QFileInfo info(target.path);
        if (info.isDir()) {
            if (onStack(target.path))
                ++m_tree.leftOut.linksInLoops;
            else
                m_stack.back().folders.emplace_back(target.path, name);
        } else if (info.isFile()) {
            addFile(target.path, name, std::uint64_t(info.size()));
        } else {
            countSpecial(target.path, m_tree.leftOut);
        }
    }

    const QString m_root;
    const QString m_rootPrefix;
    const std::uint64_t m_keep;
    const std::uint64_t m_guard;
    std::vector<Frame> m_stack;
    Tree m_tree;
};

} // namespace

Tree walk(const QString &folder, const QByteArray &name, std::uint64_t keep, std::uint64_t guard)
{
    const Resolved root = resolve(folder);
    if (root.problem != Resolved::Problem::None)
        failToList(folder, QStringLiteral("it no longer exists"));
    return Walker(root.path, keep, guard).walk(name);
}

} // namespace folder_tree
