// SPDX-License-Identifier: MIT
#include "archive/owner_only_file.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

#include "errors/errors.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

OwnerOnlyFile::OwnerOnlyFile(const QString &path) : m_path(path), m_file(path)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("the folder %1 cannot be created").arg(QDir::toNativeSeparators(folder)));
#ifdef Q_OS_UNIX
    // Owner-only from the first byte: an existing file keeps its old mode through O_CREAT, so the
    // mode is set again before anything is written.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (::fchmod(fd, 0600) != 0) {
        const int error = errno;
        ::close(fd);
        fail(QString::fromLocal8Bit(std::strerror(error)));
    }
    if (!m_file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        fail(m_file.errorString());
    }
#else
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail(m_file.errorString());
    m_file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
}

void OwnerOnlyFile::write(const void *data, std::uint64_t size)
{
    const char *bytes = static_cast<const char *>(data);
    while (size > 0) {
        const qint64 n = m_file.write(bytes, qint64(std::min<std::uint64_t>(size, std::uint64_t(1) << 30)));
        if (n <= 0)
            fail(m_file.errorString());
        bytes += n;
        size -= std::uint64_t(n);
        m_position += std::uint64_t(n);
    }
}

void OwnerOnlyFile::write(const QByteArray &bytes)
{
    write(bytes.constData(), std::uint64_t(bytes.size()));
}

void OwnerOnlyFile::patch(std::uint64_t offset, const QByteArray &bytes)
{
    if (!m_file.seek(qint64(offset)) || m_file.write(bytes) != bytes.size() ||
        !m_file.seek(qint64(m_position)))
        fail(m_file.errorString());
}

void OwnerOnlyFile::close()
{
    if (!m_file.flush())
        fail(m_file.errorString());
    m_file.close();
}

void OwnerOnlyFile::discard() noexcept
{
    m_file.close();
    QFile::remove(m_path);
}

void OwnerOnlyFile::fail(const QString &reason) const
{
    throw FileSystemError(
        QStringLiteral("Cannot write the archive \"%1\": %2").arg(QDir::toNativeSeparators(m_path), reason));
}
