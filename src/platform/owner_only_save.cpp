// SPDX-License-Identifier: MIT
#include "platform/owner_only_save.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "errors/errors.h"

void platform::saveOwnerOnly(const QString &path, const QByteArray &bytes, const QString &what)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw FileSystemError(QStringLiteral("Cannot make the folder %1 for the %2").arg(folder, what));
    QSaveFile file(path);
    const auto fail = [&](const QString &why) {
        throw FileSystemError(QStringLiteral("Cannot write the %1 %2: %3").arg(what, path, why));
    };
    if (!file.open(QIODevice::WriteOnly))
        fail(file.errorString());
    // Owner-only before anything is in it; the rename keeps that.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        fail(QStringLiteral("its permissions cannot be set to the owner's only"));
    if (file.write(bytes) != bytes.size())
        fail(file.errorString());
    if (!file.commit())
        fail(file.errorString());
}
