// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <vector>

#include <QByteArray>
#include <QString>

//! The entries a folder given to an archive becomes: every regular file of its tree named by its
//! path below the folder, and every folder that would otherwise leave no trace as an entry of its
//! own. What cannot be shared as a file (a link that leaves the folder, points nowhere or goes
//! round in a loop, a pipe, a socket, a device) and the folder's own .git are left out and counted.
namespace folder_tree {

//! What the folders of one archive held that the archive leaves out, by why.
struct LeftOut
{
    //! Links whose target lies outside the folder they are in.
    int linksOutside = 0;
    //! Links whose target does not exist.
    int linksNowhere = 0;
    //! Links that lead back into a folder they lie in, or round a circle of links.
    int linksInLoops = 0;
    int pipes = 0;
    int sockets = 0;
    int devices = 0;
    //! The given folders' own .git folders.
    int gitFolders = 0;

    [[nodiscard]] bool isEmpty() const;
    LeftOut &operator+=(const LeftOut &other);
};

//! One entry of a folder's tree.
struct Entry
{
    //! The file to read: the file itself, or the one a link inside the folder leads to; empty for
    //! a folder.
    QString path;
    //! "FOLDER/relative/path", or "FOLDER/relative/path/" for a folder, in UTF-8.
    QByteArray name;
    std::uint64_t size = 0;
    bool directory = false;
    //! A folder's mode, its type bits included; a file's is taken when the file is read.
    std::uint32_t mode = 0;
};

//! A folder's tree as its archive holds it.
struct Tree
{
    //! In the bytewise order of their names; at most `keep` of walk(), the rest only counted.
    std::vector<Entry> entries;
    //! Entries the tree gives, the files and the folders of their own, kept or not.
    std::uint64_t entryCount = 0;
    //! True when the walk gave up counting past its guard: the tree holds at least entryCount.
    bool countCut = false;
    //! Regular files among the entries.
    std::uint64_t files = 0;
    LeftOut leftOut;
};

//! The tree of `folder`, each entry's name beginning with `name` and "/". Keeps the first `keep`
//! entries found and counts the others, up to `guard`, so an archive too large to build can still
//! say how large it would be. Throws FileSystemError naming a folder inside that cannot be read.
[[nodiscard]] Tree walk(const QString &folder, const QByteArray &name, std::uint64_t keep,
                        std::uint64_t guard);

} // namespace folder_tree
