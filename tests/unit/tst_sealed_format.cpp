// SPDX-License-Identifier: MIT
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <functional>

#include "services/sealed_format.h"

namespace {

QByteArray pattern(qint64 length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    for (qint64 i = 0; i < length; ++i)
        bytes[i] = char(i % 251);
    return bytes;
}

QJsonObject vectorsFile()
{
    QFile file(QStringLiteral(VELMO_SOURCE_DIR "/tests/data/sealed_vectors.json"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the sealed format's vectors are missing");
    return QJsonDocument::fromJson(file.readAll()).object();
}

QByteArray hexOf(const QJsonObject &object, const char *key)
{
    return QByteArray::fromHex(object.value(QLatin1String(key)).toString().toLatin1());
}

//! The vectors' key, salt, nonce prefix and associated data.
struct Fixed
{
    QJsonObject file = vectorsFile();
    QByteArray key = hexOf(file, "key");
    QByteArray salt = hexOf(file, "salt");
    QByteArray prefix = hexOf(file, "noncePrefix");
    QByteArray associatedData = file.value(QLatin1String("associatedData")).toString().toUtf8();
};

// Four segments: the short first one, two whole ones and a short last one.
const qint64 kFourSegments = sealed::firstPlainSize + 2 * sealed::plainSize + 100;

QByteArray segment(const QByteArray &sealedBytes, qint64 index)
{
    const qint64 start = sealed::segmentStart(index);
    const qint64 end = std::min<qint64>(sealed::segmentSize * (index + 1), sealedBytes.size());
    return sealedBytes.mid(start, end - start);
}

} // namespace

//! The sealed format: the vectors written from the format's description by another implementation,
//! every change to sealed bytes refused, the key as a link carries it, the manifest, and the
//! request body that seals a file as it is read.
class TestSealedFormat final : public QObject
{
    Q_OBJECT

private slots:
    void matchesTheVectors_data()
    {
        QTest::addColumn<QJsonObject>("vector");
        for (const QJsonValue &value : vectorsFile().value(QLatin1String("vectors")).toArray()) {
            const QJsonObject vector = value.toObject();
            QTest::addRow("%lld bytes", vector.value(QLatin1String("plainLength")).toInteger()) << vector;
        }
    }
    void matchesTheVectors()
    {
        QFETCH(QJsonObject, vector);
        const Fixed fixed;
        const QByteArray plain = pattern(vector.value(QLatin1String("plainLength")).toInteger());
        const sealed::Sealer sealer(fixed.key, fixed.associatedData, fixed.salt, fixed.prefix);
        const QByteArray sealedBytes = sealer.seal(plain);

        QCOMPARE(sealedBytes.size(), vector.value(QLatin1String("sealedLength")).toInteger());
        QCOMPARE(sealed::sealedSize(plain.size()), sealedBytes.size());
        QCOMPARE(sealedBytes.left(72).toHex(), hexOf(vector, "sealedHead").toHex());
        QCOMPARE(sealedBytes.right(32).toHex(), hexOf(vector, "sealedTail").toHex());
        QCOMPARE(QCryptographicHash::hash(sealedBytes, QCryptographicHash::Sha256).toHex(),
                 vector.value(QLatin1String("sealedSha256")).toString().toLatin1());
        QCOMPARE(sealed::Opener::open(sealedBytes, fixed.key, fixed.associatedData), plain);
    }

    void opensWhateverPiecesTheBytesArriveIn()
    {
        const Fixed fixed;
        const QByteArray plain = pattern(kFourSegments);
        const QByteArray sealedBytes =
            sealed::Sealer(fixed.key, fixed.associatedData, fixed.salt, fixed.prefix).seal(plain);
        for (const qsizetype piece :
             {qsizetype(1) << 20, qsizetype(7919), qsizetype(sealed::segmentSize + 1)}) {
            QByteArray opened;
            int parts = 0;
            sealed::Opener opener(fixed.key, fixed.associatedData, [&](const QByteArray &part) {
                opened += part;
                ++parts;
            });
            for (qsizetype at = 0; at < sealedBytes.size(); at += piece)
                opener.feed(sealedBytes.mid(at, piece));
            opener.finish();
            QCOMPARE(opened, plain);
            // One part per segment: nothing is handed on before its tag is checked.
            QCOMPARE(parts, 4);
        }
    }

    // Each change to a sealed file of four segments, and each wrong key or share, is refused.
    void refusesEveryChange_data()
    {
        QTest::addColumn<std::function<QByteArray(const QByteArray &)>>("change");
        QTest::addColumn<bool>("wrongKey");
        QTest::addColumn<bool>("wrongShare");
        using Change = std::function<QByteArray(const QByteArray &)>;
        const auto flipAt = [](qint64 at) -> Change {
            return [at](const QByteArray &bytes) {
                QByteArray changed = bytes;
                const qint64 where = at < 0 ? changed.size() + at : at;
                changed[where] = char(changed[where] ^ 0x01);
                return changed;
            };
        };
        const Change same = [](const QByteArray &bytes) {
            return bytes;
        };
        QTest::newRow("header length") << flipAt(0) << false << false;
        QTest::newRow("salt") << flipAt(5) << false << false;
        QTest::newRow("nonce prefix") << flipAt(sealed::headerSize - 1) << false << false;
        QTest::newRow("first segment") << flipAt(sealed::headerSize + 1000) << false << false;
        QTest::newRow("second segment") << flipAt(sealed::segmentSize + 17) << false << false;
        QTest::newRow("third segment's tag") << flipAt(3 * sealed::segmentSize - 1) << false << false;
        QTest::newRow("last segment") << flipAt(-50) << false << false;
        QTest::newRow("last tag") << flipAt(-1) << false << false;
        QTest::newRow("segment dropped") << Change([](const QByteArray &bytes) {
            return bytes.left(sealed::segmentSize) + bytes.mid(2 * sealed::segmentSize);
        }) << false << false;
        QTest::newRow("segments reordered") << Change([](const QByteArray &bytes) {
            return bytes.left(sealed::segmentSize) + segment(bytes, 2) + segment(bytes, 1) +
                   bytes.mid(3 * sealed::segmentSize);
        }) << false << false;
        QTest::newRow("segment appended")
            << Change([](const QByteArray &bytes) { return bytes + segment(bytes, 1); }) << false << false;
        QTest::newRow("byte appended")
            << Change([](const QByteArray &bytes) { return bytes + '\0'; }) << false << false;
        QTest::newRow("last segment truncated")
            << Change([](const QByteArray &bytes) { return bytes.chopped(1); }) << false << false;
        QTest::newRow("last segment cut off")
            << Change([](const QByteArray &bytes) { return bytes.left(3 * sealed::segmentSize); }) << false
            << false;
        QTest::newRow("only the header")
            << Change([](const QByteArray &bytes) { return bytes.left(sealed::headerSize); }) << false
            << false;
        QTest::newRow("nothing") << Change([](const QByteArray &) { return QByteArray(); }) << false << false;
        QTest::newRow("wrong key") << same << true << false;
        QTest::newRow("another repository's share") << same << false << true;
    }
    void refusesEveryChange()
    {
        QFETCH(std::function<QByteArray(const QByteArray &)>, change);
        QFETCH(bool, wrongKey);
        QFETCH(bool, wrongShare);
        const Fixed fixed;
        const QByteArray sealedBytes =
            sealed::Sealer(fixed.key, fixed.associatedData, fixed.salt, fixed.prefix)
                .seal(pattern(kFourSegments));
        QCOMPARE(sealed::segmentCount(kFourSegments), 4);
        QByteArray key = fixed.key;
        if (wrongKey)
            key[31] = char(key[31] ^ 0x80);
        const QByteArray associatedData =
            wrongShare ? sealed::associatedData(QStringLiteral("velmo-demo"), QStringLiteral("other-files"))
                       : fixed.associatedData;
        QVERIFY_THROWS_EXCEPTION(sealed::DamagedError,
                                 (void)sealed::Opener::open(change(sealedBytes), key, associatedData));
    }

    void theAssociatedDataNamesTheRepositoryAsGitHubComparesIt()
    {
        const Fixed fixed;
        QCOMPARE(sealed::associatedData(QStringLiteral("Velmo-Demo"), QStringLiteral("Shared-Files")),
                 fixed.associatedData);
    }

    void theKeyTravelsAsBase64UrlText()
    {
        const Fixed fixed;
        const QString text = fixed.file.value(QLatin1String("keyText")).toString();
        QCOMPARE(sealed::keyText(fixed.key), text);
        QCOMPARE(sealed::keyFromText(text), std::optional(fixed.key));

        const QByteArray fresh = sealed::newKey();
        QCOMPARE(fresh.size(), sealed::keySize);
        QVERIFY(fresh != sealed::newKey());
        QCOMPARE(sealed::keyFromText(sealed::keyText(fresh)), std::optional(fresh));

        for (const QString &bad :
             {text.chopped(1), text + u'A', text + u'=', QString(text).replace(0, 1, u'+'),
              QString(text).replace(0, 1, u'/'), QString(text).replace(42, 1, u'9')}) {
            QVERIFY2(!sealed::keyFromText(bad), qPrintable(bad));
        }
    }

    void theManifestComesFirst()
    {
        sealed::Manifest manifest;
        manifest.name = QStringLiteral(u"r\u00e9sum\u00e9_pdf_AbCdEfGhIjKlMnO.zip");
        manifest.size = 123456;
        manifest.time = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
        manifest.expiry = QDateTime(QDate(2026, 3, 4), QTime(20, 6, 7), Qt::UTC);
        const QByteArray block = manifest.encode();
        const QByteArray json = block.mid(4);
        QCOMPARE(qFromBigEndian<quint32>(block.constData()), quint32(json.size()));
        QVERIFY(json.contains(R"("expiry":"2026-03-04T20:06:07Z")"));
        QVERIFY(json.contains(R"("type":"application/zip")"));

        const auto decoded = sealed::Manifest::decode(block + "PK\x03\x04");
        QVERIFY(decoded);
        QCOMPARE(decoded->first.name, manifest.name);
        QCOMPARE(decoded->first.size, manifest.size);
        QCOMPARE(decoded->first.time, manifest.time);
        QCOMPARE(decoded->first.expiry, manifest.expiry);
        QCOMPARE(decoded->second, block.size());

        manifest.expiry.reset();
        QVERIFY(manifest.encode().contains(R"("expiry":null)"));
        // A length beyond what a page reads is no manifest.
        QVERIFY(!sealed::Manifest::decode(QByteArray("\x7f\xff\xff\xff{}", 6)));
    }

    // The body Velmo uploads: the manifest and the file sealed as the network layer reads it, in
    // pieces of any size, and the same again when it seeks back to resend.
    void theBodySealsTheFileAsItIsRead()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("archive.zip"));
        QByteArray file(int(sealed::plainSize * 2 + 4321), Qt::Uninitialized);
        QRandomGenerator generator(29);
        for (char &byte : file)
            byte = char(generator.bounded(256));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(file) == file.size());
        out.close();

        sealed::Manifest manifest;
        manifest.name = QStringLiteral("archive.zip");
        manifest.size = file.size();
        manifest.time = QDateTime::currentDateTimeUtc();
        const QByteArray block = manifest.encode();
        const QByteArray key = sealed::newKey();
        const QByteArray associatedData = sealed::associatedData(QStringLiteral("o"), QStringLiteral("r"));

        const std::unique_ptr<QIODevice> body = sealed::sealedBody(key, associatedData, block, path);
        QVERIFY(body->open(QIODevice::ReadOnly));
        QVERIFY(!body->isSequential());
        QCOMPARE(body->size(), sealed::sealedSize(block.size() + file.size()));
        QByteArray first;
        while (!body->atEnd())
            first += body->read(1 + generator.bounded(40000));
        QCOMPARE(first.size(), body->size());
        QCOMPARE(sealed::Opener::open(first, key, associatedData), block + file);

        QVERIFY(body->seek(sealed::segmentSize + 5));
        QCOMPARE(body->read(100), first.mid(sealed::segmentSize + 5, 100));
        QVERIFY(body->seek(0));
        QCOMPARE(body->readAll(), first);
    }
};

QTEST_GUILESS_MAIN(TestSealedFormat)
#include "tst_sealed_format.moc"
