// SPDX-License-Identifier: MIT
#include <exception>
#include <functional>
#include <optional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include "archive/zip_archive_builder.h"
#include "services/logger.h"
#include "services/random_service.h"
#include "services/zip_service.h"
#include "support/archive_readers.h"
#include "support/folder_fixture.h"

Q_DECLARE_METATYPE(ZipLimits)
Q_DECLARE_METATYPE(folder_tree::LeftOut)

namespace {

using Reader = std::function<QStringList(const QString &, const QList<ExpectedEntry> &)>;

QByteArray readAll(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Little-endian fields of an archive, read where the format puts them.
struct Bytes
{
    const QByteArray &data;
    [[nodiscard]] quint32 u16(qsizetype at) const
    {
        return quint32(quint8(data[at])) | quint32(quint8(data[at + 1])) << 8;
    }
    [[nodiscard]] quint32 u32(qsizetype at) const { return u16(at) | u16(at + 2) << 16; }
};

folder_tree::LeftOut leftOut(int outside, int nowhere, int loops, int pipes, int sockets, int devices,
                             int git)
{
    folder_tree::LeftOut counts;
    counts.linksOutside = outside;
    counts.linksNowhere = nowhere;
    counts.linksInLoops = loops;
    counts.pipes = pipes;
    counts.sockets = sockets;
    counts.devices = devices;
    counts.gitFolders = git;
    return counts;
}

} // namespace

//! Folders shared with their tree: the entries readers find, names kept apart, what is left out
//! and said so, and limits said before an archive exists.
class TestFolderArchive final : public QObject
{
    Q_OBJECT

private:
    std::optional<QTemporaryDir> m_dir;
    QStringList m_archives;

    QString path(const QString &relative) const { return m_dir->filePath(relative); }

    //! A file whose bytes are its own name, so an entry's content says which file it came from.
    QString writeNamed(const QString &relative)
    {
        const QString at = path(relative);
        QDir().mkpath(QFileInfo(at).absolutePath());
        QFile file(at);
        if (!file.open(QIODevice::WriteOnly))
            qFatal("cannot write %s", qPrintable(at));
        file.write(QFileInfo(at).fileName().toUtf8());
        return at;
    }

    QString archivePath() const { return path(QStringLiteral("out.zip")); }

    ZipBuildOptions fixedClock() const
    {
        ZipBuildOptions options;
        options.clock = [] {
            return QDateTime(QDate(2024, 3, 3), QTime(13, 5, 8));
        };
        return options;
    }

private slots:
    void initTestCase()
    {
        for (const char *reader : {"python3", "unzip", "7z"})
            QVERIFY2(!QStandardPaths::findExecutable(QString::fromLatin1(reader)).isEmpty(),
                     qPrintable(QStringLiteral("%1 is missing: run scripts/install-deps")
                                    .arg(QString::fromLatin1(reader))));
    }

    void init()
    {
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
        Logger::reset();
    }

    void cleanup()
    {
        for (const QString &archive : std::as_const(m_archives))
            QFile::remove(archive);
        m_archives.clear();
        m_dir.reset();
        Logger::reset();
    }

    void readersFindTheTree_data()
    {
        QTest::addColumn<Reader>("reader");
        QTest::newRow("Python's zipfile") << Reader(&ArchiveReaders::checkWithPython);
        QTest::newRow("Info-ZIP unzip, and the tree it unpacks") << Reader(&ArchiveReaders::checkWithUnzip);
        QTest::newRow("7-Zip") << Reader(&ArchiveReaders::checkWith7Zip);
    }

    void readersFindTheTree()
    {
        QFETCH(Reader, reader);
        const testing::FolderFixture fixture = testing::writeFolderFixture(m_dir->path());
        // A plain file beside the folder keeps its base name and its entry as it always was.
        const QString beside = writeNamed(QStringLiteral("elsewhere/notes.txt"));
        const ZipArchiveBuilder::Built built =
            ZipArchiveBuilder(fixedClock()).build(archivePath(), {fixture.folder, beside});

        QList<ExpectedEntry> expected = fixture.entries;
        expected.append(ExpectedEntry("notes.txt", "notes.txt"));
        const QStringList problems = reader(archivePath(), expected);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        QCOMPARE(built.folderFiles, (std::vector<std::int64_t>{fixture.files, -1}));
    }

    void countsWhatItLeavesOutAndSaysSo()
    {
        const testing::FolderFixture fixture = testing::writeFolderFixture(m_dir->path());
        const folder_tree::LeftOut counts =
            ZipArchiveBuilder().build(archivePath(), {fixture.folder}).leftOut;
        QCOMPARE(counts.linksOutside, 1);
        QCOMPARE(counts.linksNowhere, 1);
        QCOMPARE(counts.linksInLoops, 3);
        QCOMPARE(counts.pipes, 2);
        QCOMPARE(counts.sockets, 1);
        QCOMPARE(counts.devices, 0);
        QCOMPARE(counts.gitFolders, 1);
        QCOMPARE(ZipService::leftOutNotice(counts),
                 QStringLiteral("1 link that points outside the folder, 1 link that points nowhere, 3 links "
                                "that go round in a loop, 2 pipes, 1 socket and the folder's .git folder "
                                "were left out."));
    }

    void saysWhatWasLeftOut_data()
    {
        QTest::addColumn<folder_tree::LeftOut>("counts");
        QTest::addColumn<QString>("notice");
        QTest::newRow("nothing") << leftOut(0, 0, 0, 0, 0, 0, 0) << QString();
        QTest::newRow("links outside")
            << leftOut(2, 0, 0, 0, 0, 0, 0) << "2 links that point outside the folder were left out.";
        QTest::newRow("one link outside")
            << leftOut(1, 0, 0, 0, 0, 0, 0) << "1 link that points outside the folder was left out.";
        QTest::newRow("the .git folder alone")
            << leftOut(0, 0, 0, 0, 0, 0, 1) << "The folder's .git folder was left out.";
        QTest::newRow("two .git folders") << leftOut(0, 0, 0, 0, 0, 0, 2) << "2 .git folders were left out.";
        QTest::newRow("two reasons") << leftOut(0, 0, 0, 1, 1, 0, 0) << "1 pipe and 1 socket were left out.";
        QTest::newRow("devices") << leftOut(0, 0, 0, 0, 0, 3, 0) << "3 devices were left out.";
        QTest::newRow("a loop and a link nowhere")
            << leftOut(0, 1, 1, 0, 0, 0, 0)
            << "1 link that points nowhere and 1 link that goes round in a loop "
               "were left out.";
    }

    void saysWhatWasLeftOut()
    {
        QFETCH(folder_tree::LeftOut, counts);
        QFETCH(QString, notice);
        QCOMPARE(ZipService::leftOutNotice(counts), notice);
    }

    void writesFolderEntriesAsReadersExpect()
    {
        writeNamed(QStringLiteral("Tree/a.txt"));
        QDir().mkpath(path(QStringLiteral("Tree/empty")));
        ::chmod(QFile::encodeName(path(QStringLiteral("Tree/empty"))).constData(), 0751);
        const QString plain = writeNamed(QStringLiteral("b.txt"));
        ::chmod(QFile::encodeName(path(QStringLiteral("Tree/a.txt"))).constData(), 0755);
        ::chmod(QFile::encodeName(plain).constData(), 0755);
        ZipArchiveBuilder(fixedClock()).build(archivePath(), {path(QStringLiteral("Tree")), plain});
        const QByteArray data = readAll(archivePath());
        const Bytes b{data};

        struct Expected
        {
            QByteArray name;
            quint32 madeBy;
            quint32 method;
            quint32 external;
        };
        // A folder's entry is stored and empty, with the MS-DOS folder attribute beside its mode;
        // the tree's entries say Unix, so readers restore their modes; the plain file is as ever.
        const Expected entries[] = {{"Tree/a.txt", (3u << 8) | 20u, 8, 0100755u << 16},
                                    {"Tree/empty/", (3u << 8) | 20u, 0, 040751u << 16 | 0x10},
                                    {"b.txt", 20, 8, 0100755u << 16}};
        const qsizetype end = data.size() - 22;
        QCOMPARE(b.u16(end + 10), 3u);
        qsizetype at = qsizetype(b.u32(end + 16));
        for (const Expected &e : entries) {
            QCOMPARE(b.u32(at), 0x02014B50u);
            QCOMPARE(data.mid(at + 46, b.u16(at + 28)), e.name);
            QCOMPARE(b.u16(at + 4), e.madeBy);
            QCOMPARE(b.u16(at + 6), 20u);
            QCOMPARE(b.u16(at + 10), e.method);
            QCOMPARE(b.u32(at + 38), e.external);
            const qsizetype local = qsizetype(b.u32(at + 42));
            QCOMPARE(b.u32(local), 0x04034B50u);
            QCOMPARE(b.u16(local + 4), 20u);
            QCOMPARE(b.u16(local + 8), e.method);
            if (e.method == 0) {
                for (const qsizetype field : {at + 16, at + 20, at + 24, local + 14, local + 18, local + 22})
                    QCOMPARE(b.u32(field), 0u);
            }
            at += 46 + b.u16(at + 28);
        }
    }

    void namesTheArchiveAndKeepsFoldersApart_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QByteArrayList>("names");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("a folder") << QStringList{"a/Photos"} << QByteArrayList{"Photos/x.jpg"} << "Photos_";
        QTest::newRow("a folder given with a closing slash")
            << QStringList{"a/Photos/"} << QByteArrayList{"Photos/x.jpg"} << "Photos_";
        QTest::newRow("dots in the folder's name")
            << QStringList{"f/v1.2"} << QByteArrayList{"v1.2/r.txt"} << "v1_2_";
        QTest::newRow("an empty folder") << QStringList{"e/Empty"} << QByteArrayList{"Empty/"} << "Empty_";
        QTest::newRow("two folders of one name")
            << QStringList{"a/Photos", "b/Photos"} << QByteArrayList{"Photos/x.jpg", "Photos (2)/y.jpg"}
            << "Photos_";
        QTest::newRow("a folder named as the second would be")
            << QStringList{"a/Photos", "b/Photos", "c/Photos (2)"}
            << QByteArrayList{"Photos/x.jpg", "Photos (2)/y.jpg", "Photos (2) (2)/z.jpg"} << "Photos_";
        QTest::newRow("a plain file keeps the name, the folder gives way")
            << QStringList{"a/Photos", "d/Photos"} << QByteArrayList{"Photos (2)/x.jpg", "Photos"}
            << "Photos_";
        QTest::newRow("two plain files of one name stay as they are")
            << QStringList{"d/Photos", "g/Photos", "a/Photos"}
            << QByteArrayList{"Photos", "Photos", "Photos (2)/x.jpg"} << "Photos_";
    }

    void namesTheArchiveAndKeepsFoldersApart()
    {
        QFETCH(QStringList, items);
        QFETCH(QByteArrayList, names);
        QFETCH(QString, prefix);
        for (const char *file : {"a/Photos/x.jpg", "b/Photos/y.jpg", "c/Photos (2)/z.jpg", "d/Photos",
                                 "g/Photos", "f/v1.2/r.txt"})
            writeNamed(QString::fromUtf8(file));
        QDir().mkpath(path(QStringLiteral("e/Empty")));
        QStringList given;
        for (const QString &item : std::as_const(items))
            given << path(item);

        RandomService random(3);
        RandomService twin(3);
        ZipService service(random);
        std::optional<ZipService::Packed> packed;
        std::exception_ptr failure;
        [](ZipService &zip, QStringList files, std::optional<ZipService::Packed> &out,
           std::exception_ptr &error) -> QCoro::Task<void> {
            try {
                out = co_await zip.pack(std::move(files));
            } catch (...) {
                error = std::current_exception();
            }
        }(service, given, packed, failure);
        QVERIFY(QTest::qWaitFor([&] { return packed || failure; }, 60000));
        QVERIFY(!failure);
        m_archives << packed->path;
        QCOMPARE(QFileInfo(packed->path).fileName(),
                 prefix + twin.getRandomString() + QStringLiteral(".zip"));

        QList<ExpectedEntry> expected;
        for (const QByteArray &name : std::as_const(names))
            expected.append({name, name.endsWith('/') ? QByteArray() : name.mid(name.lastIndexOf('/') + 1)});
        const QStringList problems = ArchiveReaders::checkWithPython(packed->path, expected);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    void refusesBeforeWriting_data()
    {
        QTest::addColumn<ZipLimits>("limits");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("emptyFolders");
        QTest::addColumn<QStringList>("reasons");
        ZipLimits three;
        three.maxEntries = 3;
        ZipLimits one;
        one.maxEntries = 1;
        ZipLimits small;
        small.maxEntrySize = 10;
        const QStringList four{"Big/a", "Big/b", "Big/sub/c", "Big/sub/d"};
        QTest::newRow("more entries than the count field holds")
            << three << four << QStringList() << QStringList{"of 4 entries", "at most 3"};
        QTest::newRow("empty folders count as entries")
            << three << QStringList{"Big/a", "Big/b"} << QStringList{"Big/e1", "Big/e2"}
            << QStringList{"of 4 entries", "at most 3"};
        QTest::newRow("counting stops far beyond the limit")
            << one << QStringList{"Big/1",  "Big/2",  "Big/3",  "Big/4",  "Big/5",  "Big/6",
                                  "Big/7",  "Big/8",  "Big/9",  "Big/10", "Big/11", "Big/12",
                                  "Big/13", "Big/14", "Big/15", "Big/16", "Big/17", "Big/18"}
            << QStringList() << QStringList{"of more than 16 entries", "at most 1"};
        QTest::newRow("a file inside too large for its entry")
            << small << QStringList{"Big/a", "Big/sub/much too large"} << QStringList()
            << QStringList{"Big/sub/much too large", "4 GiB"};
    }

    void refusesBeforeWriting()
    {
        QFETCH(ZipLimits, limits);
        QFETCH(QStringList, files);
        QFETCH(QStringList, emptyFolders);
        QFETCH(QStringList, reasons);
        for (const QString &file : std::as_const(files))
            writeNamed(file);
        for (const QString &folder : std::as_const(emptyFolders))
            QDir().mkpath(path(folder));
        ZipBuildOptions options;
        options.limits = limits;
        try {
            (void)ZipArchiveBuilder(options).build(archivePath(), {path(QStringLiteral("Big"))});
            QFAIL("the archive was written");
        } catch (const ArchiveTooLargeError &e) {
            for (const QString &reason : std::as_const(reasons))
                QVERIFY2(e.message().contains(reason), qPrintable(e.message()));
        }
        QVERIFY2(!QFileInfo::exists(archivePath()), "a refused archive was left on disk");
    }

    void failsNamingAFolderInsideItCannotRead()
    {
        if (::geteuid() == 0)
            QSKIP("root reads every folder");
        writeNamed(QStringLiteral("Tree/a.txt"));
        writeNamed(QStringLiteral("Tree/locked/b.txt"));
        const QString locked = path(QStringLiteral("Tree/locked"));
        ::chmod(QFile::encodeName(locked).constData(), 0);
        try {
            (void)ZipArchiveBuilder().build(archivePath(), {path(QStringLiteral("Tree"))});
            QFAIL("the archive was written");
        } catch (const FileSystemError &e) {
            QVERIFY2(e.message().contains(locked) && e.message().contains(u"Permission denied"),
                     qPrintable(e.message()));
        }
        ::chmod(QFile::encodeName(locked).constData(), 0755);
        QVERIFY(!QFileInfo::exists(archivePath()));
    }
};

QTEST_GUILESS_MAIN(TestFolderArchive)
#include "tst_folder_archive.moc"
