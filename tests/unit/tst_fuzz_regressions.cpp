// SPDX-License-Identifier: MIT
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include "fuzz_inputs.h"

namespace {

using Check = QString (*)(const QByteArray &);

struct Target
{
    const char *name;
    Check check;
};

const Target kTargets[] = {
    {"dotenv", &FuzzInputs::dotEnvText},
    {"github_reply", &FuzzInputs::githubReply},
    {"shortener_reply", &FuzzInputs::shortenerReply},
};

} // namespace

Q_DECLARE_METATYPE(Check)

//! Every seed of the fuzzers and every input a fuzzer ever found, fed again to the same checks,
//! so a mended finding stays mended in builds without libFuzzer.
class TestFuzzRegressions final : public QObject
{
    Q_OBJECT

private slots:
    void keepsEveryKeptInputHarmless_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<Check>("check");

        int rows = 0;
        for (const Target &target : kTargets) {
            for (const char *kind : {"corpus", "regressions"}) {
                const QDir folder(QStringLiteral(VELMO_FUZZ_DIR "/%1/%2").arg(kind, target.name));
                const QStringList files = folder.entryList(QDir::Files, QDir::Name);
                for (const QString &file : files) {
                    QTest::addRow("%s/%s/%s", kind, target.name, qPrintable(file))
                        << folder.filePath(file) << target.check;
                    ++rows;
                }
            }
        }
        // A moved folder must not turn this test into one that checks nothing.
        QVERIFY2(rows > 0, "no kept fuzz inputs found under " VELMO_FUZZ_DIR);
    }

    void keepsEveryKeptInputHarmless()
    {
        QFETCH(QString, path);
        QFETCH(Check, check);

        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString problem = check(file.readAll());
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }
};

QTEST_GUILESS_MAIN(TestFuzzRegressions)
#include "tst_fuzz_regressions.moc"
