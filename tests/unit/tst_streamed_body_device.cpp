// SPDX-License-Identifier: MIT
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "model/create_file.h"
#include "model/github_json.h"
#include "platform/streamed_body_device.h"

namespace {

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QRandomGenerator generator(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

} // namespace

//! The streamed upload body: the very bytes GitHubJson writes for the same CreateFile, however the
//! network layer reads, seeks back or resends it.
class TestStreamedBodyDevice final : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    QString writeFile(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("archive.zip"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
            qFatal("could not write the fixture");
        return path;
    }

private slots:
    void matchesTheEncoderWhateverTheReads_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("readSize");

        // Sizes around every Base64 remainder and around the device's own piece size.
        for (const int size : {0, 1, 2, 3, 4, 5, 49151, 49152, 49153, 250000}) {
            for (const int readSize : {1, 7, 16384, 1 << 20}) {
                if (size > 5000 && readSize < 7)
                    continue;
                QTest::addRow("%d bytes, reads of %d", size, readSize)
                    << randomBytes(size, quint32(size)) << readSize;
            }
        }
    }

    void matchesTheEncoderWhateverTheReads()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, readSize);

        CreateFile file;
        file.path = QStringLiteral("FoLdEr123456789/rap\"port 'ü'_zip_AbC.zip");
        file.message = QStringLiteral(u"\u2604\uFE0F -> 'rap\"port' | 03-03-2024 02:05:09");
        const GitHubJson::ContentFrame frame = GitHubJson::encodeAroundContent(file);
        file.content = QString::fromLatin1(bytes.toBase64());
        const QByteArray expected = GitHubJson::encode(file);

        StreamedBodyDevice device(frame.prefix, writeFile(bytes), frame.suffix);
        QVERIFY(device.open(QIODevice::ReadOnly));
        QCOMPARE(device.size(), expected.size());
        QByteArray streamed;
        while (!device.atEnd()) {
            const QByteArray piece = device.read(readSize);
            QVERIFY(!piece.isEmpty());
            streamed += piece;
        }
        QCOMPARE(streamed, expected);

        // A resend after a redirect or a dropped connection starts over.
        QVERIFY(device.reset());
        QCOMPARE(device.readAll(), expected);
        QVERIFY(device.seek(expected.size() / 2));
        QCOMPARE(device.readAll(), expected.mid(expected.size() / 2));
    }

    void refusesWhatItCannotServe()
    {
        StreamedBodyDevice missing("{", m_dir.filePath(QStringLiteral("nowhere.zip")), "}");
        QVERIFY(!missing.open(QIODevice::ReadOnly));
        QVERIFY(!missing.errorString().isEmpty());

        StreamedBodyDevice writable("{", writeFile("abc"), "}");
        QVERIFY(!writable.open(QIODevice::ReadWrite));

        // A file that shrinks under the upload must fail it, not send a body shorter than announced.
        const QString path = writeFile(randomBytes(300000, 1));
        StreamedBodyDevice shrinking("{", path, "}");
        QVERIFY(shrinking.open(QIODevice::ReadOnly));
        QVERIFY(QFile::resize(path, 1000));
        QVERIFY(shrinking.read(shrinking.size()).size() < shrinking.size());
    }
};

QTEST_GUILESS_MAIN(TestStreamedBodyDevice)
#include "tst_streamed_body_device.moc"
