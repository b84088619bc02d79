// SPDX-License-Identifier: MIT
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

// Links, pipes and a socket, as POSIX makes them: a fixture for Unix's file systems alone.
#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "support/archive_readers.h"

namespace testing {

//! A folder of every kind of thing a person's folder may hold, written by writeFolderFixture().
struct FolderFixture
{
    //! The folder "Project" itself.
    QString folder;
    //! What its archive must hold, in order.
    QList<ExpectedEntry> entries;
    //! Its regular files, those that links inside it lead to included.
    int files = 0;
};

namespace folder_fixture_detail {

inline void writeFile(const QString &path, const QByteArray &bytes, int mode)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write the fixture file %s", qPrintable(path));
    file.close();
    ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
}

inline void link(const QString &target, const QString &at)
{
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(at).constData()) != 0)
        qFatal("cannot make the link %s", qPrintable(at));
}

inline void pipe(const QString &at)
{
    if (::mkfifo(QFile::encodeName(at).constData(), 0644) != 0)
        qFatal("cannot make the pipe %s", qPrintable(at));
}

// Bound through a name relative to its folder: a socket's address holds about 100 bytes only.
inline void socket(const QString &folder, const char *name)
{
    const QString before = QDir::currentPath();
    QDir::setCurrent(folder);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, name, sizeof(address.sun_path) - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) != 0)
        qFatal("cannot make the socket %s", name);
    ::close(fd);
    QDir::setCurrent(before);
}

} // namespace folder_fixture_detail

//! Writes under `parent` the folder "Project": nested folders, an empty one and one that holds a
//! pipe only, a hidden file, an executable, names outside ASCII, links to a file and to a folder
//! inside it, a link outside it, one that points nowhere, one to itself and one to the folder it
//! lies in, two pipes, a socket and its own .git; and beside it "outside.txt", which its link
//! leads to. Left out of its archive are: 1 link that points outside the folder, 1 that points
//! nowhere, 3 that loop (the one to its own folder is met again through the link to "src"),
//! 2 pipes, 1 socket and the .git folder.
inline FolderFixture writeFolderFixture(const QString &parent)
{
    using namespace folder_fixture_detail;
    const QString root = QDir(parent).filePath(QStringLiteral("Project"));
    const auto at = [&](const QString &relative) {
        return root + u'/' + relative;
    };
    const QByteArray readme = "# Project\n";
    const QByteArray script = "#!/bin/sh\necho built\n";
    const QByteArray source = "int main() { return 0; }\n";
    const QByteArray header = "#pragma once\n";
    const QByteArray hidden = "secret=1\n";
    const QByteArray foreign = QStringLiteral(u"h\u00e9llo \u2604\n").toUtf8();

    writeFile(at(QStringLiteral("README.md")), readme, 0644);
    writeFile(at(QStringLiteral("build.sh")), script, 0755);
    writeFile(at(QStringLiteral(".env")), hidden, 0600);
    writeFile(at(QStringLiteral("src/main.cpp")), source, 0640);
    writeFile(at(QStringLiteral("src/util/helpers.h")), header, 0644);
    writeFile(at(QStringLiteral(u"\u00dcn\u00efc\u00f8d\u00e9 \u2604/\u65e5\u672c\u8a9e.txt")), foreign,
              0644);
    writeFile(at(QStringLiteral(".git/HEAD")), "ref: refs/heads/main\n", 0644);
    writeFile(at(QStringLiteral(".git/objects/ab/cdef")), "blob", 0444);
    writeFile(QDir(parent).filePath(QStringLiteral("outside.txt")), "outside", 0644);
    QDir().mkpath(at(QStringLiteral("empty")));
    ::chmod(QFile::encodeName(at(QStringLiteral("empty"))).constData(), 0750);
    QDir().mkpath(at(QStringLiteral("only-pipe")));
    ::chmod(QFile::encodeName(at(QStringLiteral("only-pipe"))).constData(), 0700);

    link(QStringLiteral("src/main.cpp"), at(QStringLiteral("main-link.cpp")));
    link(QStringLiteral("src"), at(QStringLiteral("src-link")));
    link(QStringLiteral("../outside.txt"), at(QStringLiteral("outside-link")));
    link(QStringLiteral("gone.txt"), at(QStringLiteral("nowhere-link")));
    link(QStringLiteral(".."), at(QStringLiteral("src/util/up-link")));
    link(QStringLiteral("self-link"), at(QStringLiteral("self-link")));
    pipe(at(QStringLiteral("fifo")));
    pipe(at(QStringLiteral("only-pipe/fifo")));
    socket(root, "control.sock");

    // Bytewise by name: "." before capitals before small letters, "-" before "/", UTF-8 beyond
    // ASCII last.
    const QByteArray project = "Project/";
    FolderFixture fixture;
    fixture.folder = root;
    fixture.entries = {
        {project + ".env", hidden, 0100600},
        {project + "README.md", readme, 0100644},
        {project + "build.sh", script, 0100755},
        {project + "empty/", {}, 040750},
        {project + "main-link.cpp", source, 0100640},
        {project + "only-pipe/", {}, 040700},
        {project + "src-link/main.cpp", source, 0100640},
        {project + "src-link/util/helpers.h", header, 0100644},
        {project + "src/main.cpp", source, 0100640},
        {project + "src/util/helpers.h", header, 0100644},
        {project + QStringLiteral(u"\u00dcn\u00efc\u00f8d\u00e9 \u2604/\u65e5\u672c\u8a9e.txt").toUtf8(),
         foreign, 0100644},
    };
    fixture.files = 9;
    return fixture;
}

} // namespace testing

#endif
