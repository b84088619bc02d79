// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QFile>
#include <QIODevice>

//! A read-only, seekable request body made of a prefix, the Base64 text of a file and a suffix,
//! produced piece by piece as the network layer reads it, so an upload never holds the file (or its
//! Base64 text) in memory whatever its size.
class StreamedBodyDevice final : public QIODevice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StreamedBodyDevice)

public:
    StreamedBodyDevice(QByteArray prefix, const QString &filePath, QByteArray suffix,
                       QObject *parent = nullptr);

    //! Opens the file; only QIODevice::ReadOnly is accepted. The size is fixed from here on.
    bool open(OpenMode mode) override;
    void close() override;
    [[nodiscard]] bool isSequential() const override { return false; }
    [[nodiscard]] qint64 size() const override { return m_size; }
    bool seek(qint64 position) override;
    [[nodiscard]] bool atEnd() const override { return m_offset >= m_size; }

    //! Length of the Base64 text of `fileSize` bytes (padded, no line breaks).
    [[nodiscard]] static qint64 base64Length(qint64 fileSize) { return (fileSize + 2) / 3 * 4; }

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    [[nodiscard]] qint64 readBase64(char *data, qint64 offset, qint64 maxSize);

    QByteArray m_prefix;
    QByteArray m_suffix;
    QFile m_file;
    qint64 m_fileSize = 0;
    qint64 m_size = 0;
    qint64 m_offset = 0;
};
