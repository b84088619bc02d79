// SPDX-License-Identifier: MIT
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/archive_readers.h"
#include "support/file_names.h"
#include "support/share_fixture.h"

using testing::ShareFixture;
using testing::ShareOutcome;

namespace {

// The longest name most file systems (ext4, APFS, NTFS in UTF-16 units) allow for one component.
constexpr qsizetype kNameLimit = 255;

QString repeated(const QString &text, int times)
{
    QString result;
    for (int i = 0; i < times; ++i)
        result += text;
    return result;
}

} // namespace

//! Files whose names carry what addresses, paths, JSON and archives give meaning to: each is
//! shared whole through the stand-in, lands at exactly its path in the repository, and its entry
//! in the archive (read back by three independent readers) keeps its name.
class TestHostileNames final : public QObject
{
    Q_OBJECT

private slots:
    void eachNameLandsWholeAndKeepsItsEntryName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("entryName");

        const auto same = [](const char *row, const QString &name) {
            QTest::newRow(row) << name << name;
        };
        same("hash and question mark", "my report #1?.pdf");
        same("percent, ampersand, plus", "100% done &more+less=.txt");
        same("looks percent-encoded", "%2F..%2Fx %25%00.txt");
        same("spaces", "  two  spaces  .txt ");
        same("quotes", "it's \"quoted\".txt");
        same("dots", "..hidden..notes...txt");
        same("only dots", "...");
        same("punctuation", "a;b,c@d!e$f(g)[h]{i}~`^|<>.txt");
        same("non-ASCII", QStringLiteral(u"\u00dcbung \u6587\u4ef6 \u0645\u0644\u0641 \U0001F600.txt"));
        same("decomposed accents", QStringLiteral(u"e\u0301te\u0301 cafe\u0301.txt"));
        same("255 bytes", repeated("a", 251) + ".txt");
        same("254 bytes of two-byte letters", repeated(QStringLiteral(u"\u00e9"), 125) + ".txt");
        same("252 bytes of four-byte letters", repeated(QStringLiteral(u"\U0001F600"), 62) + ".txt");
        // A ZIP name knows only "/" as separator, and readers turn a back-slash into one: a
        // back-slash becomes "/", and a part that would climb out of the extraction folder "_".
        QTest::newRow("back-slash") << "back\\slash.txt"
                                    << "back/slash.txt";
        QTest::newRow("climbing back-slashes") << "..\\..\\escape.txt"
                                               << "_/_/escape.txt";
    }

    void eachNameLandsWholeAndKeepsItsEntryName()
    {
        QFETCH(QString, name);
        QFETCH(QString, entryName);
        if (testing::platformRefusesFileName(name))
            QSKIP("This platform refuses the name: no file of it can be shared here");

        ShareFixture fixture;
        const QByteArray content = "the content of " + name.toUtf8();
        const QString path = fixture.writeFile(name, content);
        QCOMPARE(QFileInfo(path).fileName(), name);

        const ShareOutcome outcome = fixture.shareThroughNotifier({QUrl::fromLocalFile(path)});
        QVERIFY2(outcome.finished && !outcome.failure, qPrintable(outcome.failure.value_or("no end")));
        QVERIFY2(outcome.link && outcome.link->startsWith(fixture.server().origin().toString() + "/s/"),
                 qPrintable(outcome.link.value_or("none")));

        // The archive's name: the file's name with its dots made "_", the random part, ".zip";
        // shortened where the whole would not fit one file name.
        RandomService random(fixture.options().seed);
        const QString archiveRandom = random.getRandomString();
        const QString folder = random.getRandomString();
        const QString stem = QString(name).replace(u'.', u'_');
        const QString ending = u'_' + archiveRandom + ".zip";
        QVERIFY2(outcome.fileName.endsWith(ending), qPrintable(outcome.fileName));
        QVERIFY(outcome.fileName.toUtf8().size() <= kNameLimit);
        const QString kept = outcome.fileName.chopped(ending.size());
        QVERIFY2(stem.startsWith(kept) && !kept.isEmpty() && !kept.back().isHighSurrogate(),
                 qPrintable(kept));
        if ((stem + ending).toUtf8().size() <= kNameLimit)
            QCOMPARE(kept, stem);

        // Where it landed: exactly folder/archive name, percent-decoded once, nothing else; a path on
        // GitHub holds no back-slash, which lands as "_".
        const QString storedName = QString(outcome.fileName).replace(u'\\', u'_');
        QCOMPARE(fixture.server().storedPaths(),
                 QStringList{"velmo-demo/shared-files/" + folder + u'/' + storedName});
        const std::optional<QByteArray> stored =
            fixture.server().storedFile("velmo-demo", "shared-files", folder + u'/' + storedName);
        QVERIFY(stored);

        QTemporaryDir received;
        QFile archive(received.filePath("received.zip"));
        QVERIFY(archive.open(QIODevice::WriteOnly));
        QCOMPARE(archive.write(*stored), stored->size());
        archive.close();
        const QList<ExpectedEntry> expected{{entryName.toUtf8(), content}};
        QCOMPARE(ArchiveReaders::checkWithPython(archive.fileName(), expected), QStringList());
        QCOMPARE(ArchiveReaders::checkWithUnzip(archive.fileName(), expected), QStringList());
        QCOMPARE(ArchiveReaders::checkWith7Zip(archive.fileName(), expected), QStringList());
    }

    // A name on disk that is not UTF-8 reaches Velmo (from a drop, the file dialog or the command
    // line alike) with U+FFFD in place of what Qt cannot read, and that name opens nothing: the
    // share is refused for that reason, not as a file that does not exist.
    void refusesANameThatIsNotUtf8_data()
    {
        QTest::addColumn<QByteArray>("folder");
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("reason");
        QTest::newRow("the file's name")
            << QByteArray() << QByteArray("bad\xff\xfename.txt")
            << QStringLiteral(u"bad\ufffd\ufffdname.txt\": its name is not valid UTF-8");
        QTest::newRow("a folder's name") << QByteArray("dir\xe9") << QByteArray("fine.txt")
                                         << QStringLiteral(u"the name of the folder \"");
    }

    void refusesANameThatIsNotUtf8()
    {
        QFETCH(QByteArray, folder);
        QFETCH(QByteArray, name);
        QFETCH(QString, reason);
#ifdef Q_OS_WIN
        QSKIP("Windows keeps names in UTF-16: no name on its disks is bytes that are not UTF-8");
#else
        ShareFixture fixture;
        QByteArray path = QFile::encodeName(QFileInfo(fixture.writeFile("other.txt", "x")).absolutePath());
        if (!folder.isEmpty()) {
            path += '/' + folder;
            QCOMPARE(::mkdir(path.constData(), 0700), 0);
        }
        path += '/' + name;
        const int fd = ::open(path.constData(), O_CREAT | O_WRONLY, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "content", 7), 7);
        ::close(fd);

        // As a file manager drops it: the name's bytes percent-encoded.
        const QUrl dropped = QUrl::fromEncoded("file://" + path.toPercentEncoding("/"));
        const ShareOutcome outcome = fixture.shareThroughNotifier({dropped});
        QVERIFY2(outcome.failure && outcome.failure->contains(reason) &&
                     !outcome.failure->contains("does not exist"),
                 qPrintable(outcome.failure.value_or("no failure")));
        QVERIFY(fixture.server().storedPaths().isEmpty());
#endif
    }
};

QTEST_GUILESS_MAIN(TestHostileNames)
#include "tst_hostile_names.moc"
