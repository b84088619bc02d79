// SPDX-License-Identifier: MIT
#include "platform/streamed_body_device.h"

#include <algorithm>
#include <cstring>

namespace {

// Whole Base64 groups only, so each piece encodes exactly as the same bytes inside the whole file.
constexpr qint64 kGroupsPerPiece = 16 * 1024;

} // namespace

StreamedBodyDevice::StreamedBodyDevice(QByteArray prefix, const QString &filePath, QByteArray suffix,
                                       QObject *parent)
    : QIODevice(parent), m_prefix(std::move(prefix)), m_suffix(std::move(suffix)), m_file(filePath)
{
}

bool StreamedBodyDevice::open(OpenMode mode)
{
    if ((mode & ~QIODevice::Unbuffered) != QIODevice::ReadOnly) {
        setErrorString(QStringLiteral("The request body can only be read"));
        return false;
    }
    if (!m_file.open(QIODevice::ReadOnly)) {
        setErrorString(m_file.errorString());
        return false;
    }
    m_fileSize = m_file.size();
    m_size = m_prefix.size() + base64Length(m_fileSize) + m_suffix.size();
    m_offset = 0;
    // Unbuffered: the position is ours alone, so seeking back for a resend is exact.
    return QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void StreamedBodyDevice::close()
{
    m_file.close();
    QIODevice::close();
}

bool StreamedBodyDevice::seek(qint64 position)
{
    if (position < 0 || position > m_size || !QIODevice::seek(position))
        return false;
    m_offset = position;
    return true;
}

qint64 StreamedBodyDevice::readData(char *data, qint64 maxSize)
{
    const qint64 prefixEnd = m_prefix.size();
    const qint64 contentEnd = prefixEnd + base64Length(m_fileSize);
    qint64 done = 0;
    while (done < maxSize && m_offset < m_size) {
        qint64 count = 0;
        if (m_offset < prefixEnd) {
            count = std::min(maxSize - done, prefixEnd - m_offset);
            std::memcpy(data + done, m_prefix.constData() + m_offset, size_t(count));
        } else if (m_offset < contentEnd) {
            count = readBase64(data + done, m_offset - prefixEnd,
                               std::min(maxSize - done, contentEnd - m_offset));
            if (count < 0)
                return done > 0 ? done : -1;
        } else {
            count = std::min(maxSize - done, m_size - m_offset);
            std::memcpy(data + done, m_suffix.constData() + (m_offset - contentEnd), size_t(count));
        }
        m_offset += count;
        done += count;
    }
    return done;
}

qint64 StreamedBodyDevice::readBase64(char *data, qint64 offset, qint64 maxSize)
{
    const qint64 firstGroup = offset / 4;
    const qint64 endGroup = std::min((offset + maxSize + 3) / 4, firstGroup + kGroupsPerPiece);
    const qint64 fileStart = firstGroup * 3;
    const qint64 fileEnd = std::min(endGroup * 3, m_fileSize);
    if (!m_file.seek(fileStart)) {
        setErrorString(m_file.errorString());
        return -1;
    }
    const QByteArray bytes = m_file.read(fileEnd - fileStart);
    if (bytes.size() != fileEnd - fileStart) {
        setErrorString(QStringLiteral("The archive changed while it was being uploaded"));
        return -1;
    }
    const QByteArray text = bytes.toBase64();
    const qint64 skip = offset - firstGroup * 4;
    const qint64 count = std::min(maxSize, qint64(text.size()) - skip);
    std::memcpy(data, text.constData() + skip, size_t(count));
    return count;
}
