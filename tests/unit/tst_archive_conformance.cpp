// SPDX-License-Identifier: MIT
#include <numeric>

#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "archive/zip_archive_builder.h"
#include "support/corpus_generator.h"

namespace {

qint64 setting(const char *name, qint64 fallback)
{
    bool ok = false;
    const qint64 value = qEnvironmentVariable(name).toLongLong(&ok);
    return ok ? value : fallback;
}

// CI runs a few small rounds; a longer run by hand sets these (see the README).
const qint64 firstSeed = setting("VELMO_CONFORMANCE_SEED", 20240303);
const qint64 rounds = setting("VELMO_CONFORMANCE_ROUNDS", 4);
const qint64 maxFiles = setting("VELMO_CONFORMANCE_MAX_FILES", 1200);
const qint64 maxMegabytes = setting("VELMO_CONFORMANCE_MAX_MB", 12);

} // namespace

//! Archives of randomly generated file sets, each read back byte for byte by three readers that share
//! no code with Velmo: Python's zipfile, Info-ZIP unzip and 7-Zip.
class TestArchiveConformance final : public QObject
{
    Q_OBJECT

private slots:
    void threeReadersAgree_data()
    {
        QTest::addColumn<qint64>("seed");
        for (qint64 round = 0; round < rounds; ++round) {
            const qint64 seed = firstSeed + round;
            QTest::addRow("seed %lld", seed) << seed;
        }
    }

    void threeReadersAgree()
    {
        QFETCH(qint64, seed);
        const QString reproduce =
            QStringLiteral("seed %1; reproduce with VELMO_CONFORMANCE_SEED=%1 VELMO_CONFORMANCE_ROUNDS=1 "
                           "VELMO_CONFORMANCE_MAX_FILES=%2 VELMO_CONFORMANCE_MAX_MB=%3")
                .arg(seed)
                .arg(maxFiles)
                .arg(maxMegabytes);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QList<CorpusFile> corpus =
            CorpusGenerator(std::uint64_t(seed), int(maxFiles), maxMegabytes << 20)
                .generate(dir.filePath(QStringLiteral("in")));
        QStringList paths;
        QList<ExpectedEntry> expected;
        for (const CorpusFile &file : corpus) {
            paths << file.path;
            expected << file.entry;
        }

        // The seed also varies how many threads compress and how much they may hold at once.
        ZipBuildOptions options;
        options.threads = int(1 + seed % 3);
        if (seed % 2)
            options.memoryBudget = 1 << 20;
        const QString archive = dir.filePath(QStringLiteral("corpus.zip"));
        try {
            ZipArchiveBuilder(options).build(archive, paths);
        } catch (const VelmoError &e) {
            QFAIL(qPrintable(QStringLiteral("%1\nbuilding failed: %2").arg(reproduce, e.message())));
        }

        const QStringList problems = ArchiveReaders::checkWithPython(archive, expected) +
                                     ArchiveReaders::checkWithUnzip(archive, expected) +
                                     ArchiveReaders::checkWith7Zip(archive, expected);
        QVERIFY2(problems.isEmpty(),
                 qPrintable(QStringLiteral("%1\n%2").arg(reproduce, problems.mid(0, 20).join(u'\n'))));
        qInfo("%lld files, %lld bytes in, %lld bytes of archive", qint64(corpus.size()),
              std::accumulate(expected.cbegin(), expected.cend(), qint64(0),
                              [](qint64 sum, const ExpectedEntry &e) { return sum + e.content.size(); }),
              QFileInfo(archive).size());
    }
};

QTEST_GUILESS_MAIN(TestArchiveConformance)
#include "tst_archive_conformance.moc"
