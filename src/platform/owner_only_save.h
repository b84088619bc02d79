// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

//! Replaces the file at `path` with `bytes` whole or not at all: they go into a temporary file in
//! the same folder, readable and writable by its owner only before the first byte, which is then
//! renamed over the old one. Makes the folder when it is missing. FileSystemError naming `what`
//! and the path.
void saveOwnerOnly(const QString &path, const QByteArray &bytes, const QString &what);

} // namespace platform
