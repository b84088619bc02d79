// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

//! Replaces the file at `path` with `bytes` whole or not at all: they go into a temporary file in
//! the same folder, readable and writable by its owner only before the first byte, which is then
//! renamed over the old one. Makes the folder when it is missing. Any write, the sync to disk or
//! the rename that fails is a FileSystemError naming `what`, the path and the file system's reason
//! (a full disk among them), and then the old file is as it was and no temporary file is left.
void saveOwnerOnly(const QString &path, const QByteArray &bytes, const QString &what);

} // namespace platform
