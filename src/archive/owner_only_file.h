// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include <QByteArray>
#include <QFile>
#include <QString>

//! The archive file: created (or emptied) readable and writable by its owner only before its first
//! byte, written front to back, with bytes written earlier patched in place. Every failure is a
//! FileSystemError naming the archive.
class OwnerOnlyFile final
{
public:
    //! Creates the file, and its folder when missing.
    explicit OwnerOnlyFile(const QString &path);

    void write(const void *data, std::uint64_t size);
    void write(const QByteArray &bytes);

    //! Overwrites bytes written earlier, at `offset`; writing goes on at the end afterwards.
    void patch(std::uint64_t offset, const QByteArray &bytes);

    void close();
    //! Closes the file and removes it: for an archive that will never be finished.
    void discard() noexcept;

    //! Bytes written so far: where the next write lands.
    [[nodiscard]] std::uint64_t position() const { return m_position; }

private:
    [[noreturn]] void fail(const QString &reason) const;

    //! Kept apart: a file opened from a descriptor forgets its name.
    QString m_path;
    QFile m_file;
    std::uint64_t m_position = 0;
};
