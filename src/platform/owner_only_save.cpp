// SPDX-License-Identifier: MIT
#include "platform/owner_only_save.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "errors/errors.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

void platform::saveOwnerOnly(const QString &path, const QByteArray &bytes, const QString &what)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw FileSystemError(QStringLiteral("Cannot make the folder %1 for the %2").arg(folder, what));
    // Until commit() the old file is untouched; a failure before it leaves the temporary file to
    // QSaveFile's destructor, which removes it.
    QSaveFile file(path);
    const auto fail = [&](const QString &why) {
        throw FileSystemError(QStringLiteral("Cannot write the %1 %2: %3").arg(what, path, why), why);
    };
    // Unbuffered: every write reaches the file system here and says how it went. A buffered one
    // fails only when closed, inside commit(), and Qt 6.4's commit() then still renames the
    // truncated file over the old one and answers true.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        fail(file.errorString());
    // Owner-only before anything is in it; the rename keeps that.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        fail(QStringLiteral("its permissions cannot be set to the owner's only"));
    // A write cut short by a full disk reports no error of its own: the rest is written again, and
    // that write says why it cannot be.
    qsizetype written = 0;
    while (written < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            fail(file.error() != QFileDevice::NoError ? file.errorString()
                                                      : QStringLiteral("the file system took no more"));
        written += qsizetype(n);
    }
#ifdef Q_OS_UNIX
    // commit() syncs as well but does not look at the answer; a file system that only finds out at
    // the sync that it is full (network and copy-on-write ones) says so here.
    if (::fsync(file.handle()) != 0)
        fail(QString::fromLocal8Bit(std::strerror(errno)));
#endif
    if (!file.commit())
        fail(file.errorString());
}
