// SPDX-License-Identifier: MIT
#include <atomic>
#include <cstdlib>
#include <exception>
#include <new>
#include <optional>
#include <random>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

#include "archive/zip_archive_builder.h"
#include "platform/os.h"
#include "services/logger.h"
#include "services/random_service.h"
#include "services/zip_service.h"
#include "support/archive_readers.h"
#include "support/file_names.h"
#include "support/linux_tools.h"

Q_DECLARE_METATYPE(ZipLimits)

namespace {

//! Arrays of at least bigArray bytes asked for with new[] since the program started: the buffers a
//! build reads pieces into and compresses them into.
constexpr std::size_t bigArray = 256 * 1024;
std::atomic<int> bigArrays{0};

} // namespace

void *operator new[](std::size_t size)
{
    if (size >= bigArray)
        ++bigArrays;
    if (void *memory = std::malloc(size))
        return memory;
    throw std::bad_alloc();
}
void operator delete[](void *memory) noexcept
{
    std::free(memory);
}
void operator delete[](void *memory, std::size_t) noexcept
{
    std::free(memory);
}

namespace {

using Files = QList<QPair<QString, QByteArray>>;

QByteArray randomBytes(qsizetype size, std::uint64_t seed)
{
    std::mt19937_64 rng(seed);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &b : bytes)
        b = char(rng());
    return bytes;
}

QByteArray text(qsizetype size)
{
    QByteArray bytes;
    for (int line = 0; bytes.size() < size; ++line)
        bytes += "line " + QByteArray::number(line) + ": the quick brown fox jumps over the lazy dog\n";
    return bytes.left(size);
}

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

struct Outcome
{
    bool done = false;
    QString archive;
    std::exception_ptr failure;
};

QCoro::Task<void> capture(QCoro::Task<QString> task, Outcome *outcome)
{
    try {
        outcome->archive = co_await std::move(task);
    } catch (...) {
        outcome->failure = std::current_exception();
    }
    outcome->done = true;
}

QString errorMessage(const std::exception_ptr &failure)
{
    if (!failure)
        return QStringLiteral("no failure");
    try {
        std::rethrow_exception(failure);
    } catch (const VelmoError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QStringLiteral("not a VelmoError: %1").arg(QString::fromUtf8(e.what()));
    }
}

ZipBuildOptions fixedClock(const QDateTime &moment)
{
    ZipBuildOptions options;
    options.clock = [moment] {
        return moment;
    };
    return options;
}

} // namespace

//! The archive builder: names, bytes at their offsets, readers that agree, refusals and failures,
//! and the UI loop kept free while it works.
class TestZipService final : public QObject
{
    Q_OBJECT

private:
    std::optional<QTemporaryDir> m_dir;
    QStringList m_archives;
    QStringList m_logged;

    QString write(const QString &relativePath, const QByteArray &content, int mode = 0644)
    {
        const QString path = m_dir->filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        file.close();
        ::chmod(QFile::encodeName(path).constData(), mode_t(mode));
        return path;
    }

    QStringList write(const Files &files)
    {
        QStringList paths;
        for (const auto &[path, content] : files)
            paths << write(path, content);
        return paths;
    }

    Outcome zip(ZipService &service, const QStringList &files)
    {
        Outcome outcome;
        capture(service.zipFile(files), &outcome);
        if (!QTest::qWaitFor([&] { return outcome.done; }, 120000))
            qFatal("zipFile did not finish");
        if (!outcome.archive.isEmpty())
            m_archives << outcome.archive;
        return outcome;
    }

    static void age(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite) ||
            !file.setFileTime(QDateTime(QDate(2001, 2, 3), QTime(4, 5, 6)),
                              QFileDevice::FileModificationTime))
            qFatal("cannot age %s", qPrintable(path));
    }

    QString build(const QStringList &files, ZipBuildOptions options = {})
    {
        const QString archive = m_dir->filePath(QStringLiteral("out.zip"));
        ZipArchiveBuilder(std::move(options)).build(archive, files);
        return archive;
    }

private slots:
    void initTestCase()
    {
        for (const char *reader : {"python3", "unzip", "7z"})
            QVERIFY2(testing::linuxToolAvailable(QString::fromLatin1(reader)),
                     qPrintable(QStringLiteral("%1 is missing: run scripts/install-deps")
                                    .arg(QString::fromLatin1(reader))));
    }

    void init()
    {
        m_dir.emplace();
        QVERIFY(m_dir->isValid());
        m_logged.clear();
        Logger::reset();
        // The zip service's own lines alone: on Windows the logger would add its log folder's.
        platform::setOsOverride(platform::Os::Linux);
        Logger::setDeveloperLogSink([this](const DeveloperLogEntry &entry) { m_logged << entry.message; });
    }

    void cleanup()
    {
        for (const QString &archive : std::as_const(m_archives))
            QFile::remove(archive);
        m_archives.clear();
        m_dir.reset();
        Logger::reset();
        platform::setOsOverride(std::nullopt);
    }

    void readsBackByteExact_data()
    {
        QTest::addColumn<Files>("files");
        QTest::addColumn<QByteArrayList>("names");
        QTest::newRow("empty file") << Files{{"empty.txt", {}}} << QByteArrayList{"empty.txt"};
        QTest::newRow("binary of several MB")
            << Files{{"blob.bin", randomBytes(5 << 20, 1)}} << QByteArrayList{"blob.bin"};
        QTest::newRow("text") << Files{{"notes.txt", text(300000)}} << QByteArrayList{"notes.txt"};
        QTest::newRow("same base name from two folders")
            << Files{{"a/report.pdf", "first"}, {"b/report.pdf", randomBytes(70000, 2)}}
            << QByteArrayList{"report.pdf", "report.pdf"};
        QTest::newRow("names outside ASCII")
            << Files{{"Ünïcødé ☄️.txt", "comet"},
                     {"日本語.bin", randomBytes(1000, 3)},
                     {"e\u0301 ñ.md", {}}}
            << QByteArrayList{"Ünïcødé ☄️.txt", "日本語.bin", "e\u0301 ñ.md"};
        QTest::newRow("odd ASCII names")
            << Files{{"my report #1?.pdf", "a"},
                     {"100% & more +'\".txt", "b"},
                     {"-rf", "c"},
                     {".hidden", "d"}}
            << QByteArrayList{"my report #1?.pdf", "100% & more +'\".txt", "-rf", ".hidden"};
        QTest::newRow("back-slashes in names never climb out")
            << Files{{"x/a\\b.txt", "1"},
                     {"y/..\\..\\evil.sh", "2"},
                     {"z/\\etc\\passwd", "3"},
                     {"w/trail\\", "4"}}
            << QByteArrayList{"a/b.txt", "_/_/evil.sh", "_/etc/passwd", "trail/_"};
    }

    void readsBackByteExact()
    {
        QFETCH(Files, files);
        QFETCH(QByteArrayList, names);
        for (const auto &file : std::as_const(files)) {
            if (testing::platformRefusesFileName(file.first))
                QSKIP("This platform refuses one of the names: no such file can be shared here");
        }
        RandomService random(7);
        ZipService service(random);
        const Outcome outcome = zip(service, write(files));
        QVERIFY2(!outcome.failure, qPrintable(errorMessage(outcome.failure)));

        QList<ExpectedEntry> expected;
        for (qsizetype i = 0; i < files.size(); ++i)
            expected.append({names[i], files[i].second});
        const QStringList problems = ArchiveReaders::checkWithPython(outcome.archive, expected) +
                                     ArchiveReaders::checkWithUnzip(outcome.archive, expected) +
                                     ArchiveReaders::checkWith7Zip(outcome.archive, expected);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        QCOMPARE(m_logged, QStringList({"Started Zipping Files", "Finished Zipping Files"}));
    }

    void namesTheArchiveAfterTheFirstFile_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("every dot") << "archive.tar.gz"
                                   << "archive_tar_gz_";
        QTest::newRow("no extension") << "README"
                                      << "README_";
        QTest::newRow("spaces pass") << "My Photo.jpg"
                                     << "My Photo_jpg_";
        QTest::newRow("leading dot") << ".bashrc"
                                     << "_bashrc_";
        QTest::newRow("outside ASCII") << "ünï.cødé"
                                       << "ünï_cødé_";
    }

    void namesTheArchiveAfterTheFirstFile()
    {
        QFETCH(QString, first);
        QFETCH(QString, prefix);
        RandomService random(99);
        RandomService twin(99);
        ZipService service(random);
        const Outcome outcome =
            zip(service, {write(first, "1"), write(QStringLiteral("other.name.txt"), "2")});
        QVERIFY2(!outcome.failure, qPrintable(errorMessage(outcome.failure)));

        const QString tempDir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
        QVERIFY2(tempDir.startsWith(QString::fromLocal8Bit(qgetenv("TMPDIR"))),
                 "the test's TMPDIR is not in use");
        QCOMPARE(outcome.archive,
                 QDir(tempDir).filePath(prefix + twin.getRandomString() + QStringLiteral(".zip")));
        QVERIFY(QFileInfo(outcome.archive).isFile());
    }

    void writesEveryHeaderFieldAtItsOffset()
    {
        // Different modes and modification times: the archive keeps the modes but not the times.
        const QString check = write(QStringLiteral("check.txt"), "123456789", 0640);
        const QString empty = write(QStringLiteral("empty"), {}, 0755);
        const QString accented = write(QStringLiteral("été.txt"), "123456789", 0600);
        age(check);
        const QByteArray data = readAll(
            build({check, empty, accented}, fixedClock(QDateTime(QDate(2024, 3, 3), QTime(13, 5, 9)))));
        const Bytes b{data};

        struct Expected
        {
            QByteArray name;
            quint32 crc;
            quint32 size;
            quint32 mode;
            quint32 flags;
        };
        // Windows has no modes to keep: there a file anyone may write reads as 0666.
        const auto kept = [](quint32 mode) {
#ifdef Q_OS_WIN
            Q_UNUSED(mode)
            return quint32(0100666);
#else
            return mode;
#endif
        };
        // 0xCBF43926 is the published check value of CRC-32 for "123456789".
        const Expected entries[] = {{"check.txt", 0xCBF43926u, 9, kept(0100640), 0},
                                    {"empty", 0, 0, kept(0100755), 0},
                                    {"été.txt", 0xCBF43926u, 9, kept(0100600), 0x0800}};
        const quint32 time = 13 * 2048 + 5 * 32 + 9 / 2;
        const quint32 date = (2024 - 1980) * 512 + 3 * 32 + 3;

        qsizetype at = 0;
        QList<qsizetype> localOffsets;
        QList<quint32> compressedSizes;
        for (const Expected &e : entries) {
            localOffsets << at;
            QCOMPARE(b.u32(at), 0x04034B50u);
            QCOMPARE(b.u16(at + 4), 20u);
            QCOMPARE(b.u16(at + 6), e.flags);
            QCOMPARE(b.u16(at + 8), 8u);
            QCOMPARE(b.u16(at + 10), time);
            QCOMPARE(b.u16(at + 12), date);
            QCOMPARE(b.u32(at + 14), e.crc);
            QCOMPARE(b.u32(at + 22), e.size);
            QCOMPARE(b.u16(at + 26), quint32(e.name.size()));
            QCOMPARE(b.u16(at + 28), 0u);
            QCOMPARE(data.mid(at + 30, e.name.size()), e.name);
            compressedSizes << b.u32(at + 18);
            QVERIFY(compressedSizes.last() > 0);
            at += 30 + e.name.size() + compressedSizes.last();
        }
        const qsizetype centralOffset = at;
        for (qsizetype i = 0; i < qsizetype(std::size(entries)); ++i) {
            const Expected &e = entries[i];
            const qsizetype local = localOffsets[i];
            QCOMPARE(b.u32(at), 0x02014B50u);
            // A name outside ASCII needs readers to take it as it is: Unix, not MS-DOS.
            QCOMPARE(b.u16(at + 4), e.flags == 0x0800 ? (3u << 8) | 20u : 20u);
            QCOMPARE(b.u16(at + 6), 20u);
            QCOMPARE(b.u16(at + 8), e.flags);
            QCOMPARE(b.u16(at + 10), 8u);
            QCOMPARE(b.u16(at + 12), time);
            QCOMPARE(b.u16(at + 14), date);
            QCOMPARE(b.u32(at + 16), b.u32(local + 14));
            QCOMPARE(b.u32(at + 20), compressedSizes[i]);
            QCOMPARE(b.u32(at + 24), e.size);
            QCOMPARE(b.u16(at + 28), quint32(e.name.size()));
            QCOMPARE(b.u16(at + 30), 0u); // extra field
            QCOMPARE(b.u16(at + 32), 0u); // comment
            QCOMPARE(b.u16(at + 34), 0u); // disk
            QCOMPARE(b.u16(at + 36), 0u); // internal attributes
            QCOMPARE(b.u32(at + 38), e.mode << 16);
            QCOMPARE(b.u32(at + 42), quint32(local));
            QCOMPARE(data.mid(at + 46, e.name.size()), e.name);
            at += 46 + e.name.size();
        }
        QCOMPARE(b.u32(at), 0x06054B50u);
        QCOMPARE(b.u16(at + 4), 0u);
        QCOMPARE(b.u16(at + 6), 0u);
        QCOMPARE(b.u16(at + 8), 3u);
        QCOMPARE(b.u16(at + 10), 3u);
        QCOMPARE(b.u32(at + 12), quint32(at - centralOffset));
        QCOMPARE(b.u32(at + 16), quint32(centralOffset));
        QCOMPARE(b.u16(at + 20), 0u);
        QCOMPARE(data.size(), at + 22);
    }

    void storesOneTimeStampWithHalvedSeconds_data()
    {
        QTest::addColumn<QDateTime>("clock");
        QTest::addColumn<quint32>("time");
        QTest::addColumn<quint32>("date");
        QTest::newRow("odd seconds round down")
            << QDateTime(QDate(2024, 3, 3), QTime(13, 5, 9)) << quint32(13 * 2048 + 5 * 32 + 4)
            << quint32(44 * 512 + 3 * 32 + 3);
        QTest::newRow("last second of a year")
            << QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)) << quint32(23 * 2048 + 59 * 32 + 29)
            << quint32(43 * 512 + 12 * 32 + 31);
        QTest::newRow("first day DOS can hold")
            << QDateTime(QDate(1980, 1, 1), QTime(0, 0, 0)) << quint32(0) << quint32(1 * 32 + 1);
        QTest::newRow("a clock before 1980 is pinned to its start")
            << QDateTime(QDate(1970, 1, 1), QTime(12, 0, 0)) << quint32(0) << quint32(1 * 32 + 1);
        QTest::newRow("a clock after 2107 is pinned to its end")
            << QDateTime(QDate(2110, 6, 1), QTime(8, 0, 0)) << quint32(23 * 2048 + 59 * 32 + 29)
            << quint32(127 * 512 + 12 * 32 + 31);
    }

    void storesOneTimeStampWithHalvedSeconds()
    {
        QFETCH(QDateTime, clock);
        QFETCH(quint32, time);
        QFETCH(quint32, date);
        const QString first = write(QStringLiteral("one"), "1");
        const QString second = write(QStringLiteral("two"), "22");
        const QByteArray data = readAll(build({first, second}, fixedClock(clock)));
        const Bytes b{data};
        const qsizetype secondLocal = 30 + 3 + b.u32(18);
        const qsizetype central = b.u32(data.size() - 22 + 16);
        for (qsizetype at : {qsizetype(0), secondLocal}) {
            QCOMPARE(b.u16(at + 10), time);
            QCOMPARE(b.u16(at + 12), date);
        }
        for (qsizetype at : {central, central + 46 + 3}) {
            QCOMPARE(b.u16(at + 12), time);
            QCOMPARE(b.u16(at + 14), date);
        }
    }

    void takesTheTimeStampWhenTheArchiveIsCreated()
    {
        const QString old = write(QStringLiteral("old.txt"), "old");
        age(old);
        RandomService random(5);
        ZipService service(random);
        const QDateTime before = QDateTime::currentDateTime();
        const Outcome outcome = zip(service, {old});
        const QDateTime after = QDateTime::currentDateTime();
        QVERIFY2(!outcome.failure, qPrintable(errorMessage(outcome.failure)));

        const QByteArray data = readAll(outcome.archive);
        const Bytes b{data};
        const quint32 time = b.u16(10);
        const quint32 date = b.u16(12);
        const QDateTime stamp(QDate(int(date >> 9) + 1980, int(date >> 5 & 15), int(date & 31)),
                              QTime(int(time >> 11), int(time >> 5 & 63), int(time & 31) * 2));
        QVERIFY2(stamp >= before.addSecs(-2) && stamp <= after,
                 qPrintable(QStringLiteral("%1 is not between %2 and %3")
                                .arg(stamp.toString(Qt::ISODate), before.toString(Qt::ISODate),
                                     after.toString(Qt::ISODate))));
    }

    void createsTheArchiveForItsOwnerOnly_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new file") << false;
        QTest::newRow("existing file open to everyone") << true;
    }

    void createsTheArchiveForItsOwnerOnly()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows has no mode: the archive is as private as the user's temporary folder it is made in");
#endif
        QFETCH(bool, existing);
        const QString input = write(QStringLiteral("in.txt"), "secret");
        const QString archive = m_dir->filePath(QStringLiteral("out.zip"));
        if (existing)
            write(QStringLiteral("out.zip"), QByteArray(100000, 'x'), 0666);
        const mode_t previous = ::umask(0);
        ZipArchiveBuilder().build(archive, {input});
        ::umask(previous);

        struct stat status
        {
        };
        QCOMPARE(::stat(QFile::encodeName(archive).constData(), &status), 0);
        QCOMPARE(status.st_mode & 07777, mode_t(0600));
        const QStringList problems = ArchiveReaders::checkWithPython(archive, {{"in.txt", "secret"}});
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    void refusesArchivesThatNeedZip64_data()
    {
        QTest::addColumn<ZipLimits>("limits");
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<QString>("reason");
        ZipLimits fewEntries;
        fewEntries.maxEntries = 2;
        ZipLimits smallEntries;
        smallEntries.maxEntrySize = 99;
        ZipLimits smallArchive;
        smallArchive.maxArchiveSize = 1000;
        QTest::newRow("more entries than the count field holds")
            << fewEntries << QList<int>{1, 1, 1} << "at most 2";
        QTest::newRow("an entry past the size field") << smallEntries << QList<int>{99, 100} << "4 GiB";
        QTest::newRow("offsets past 32 bits") << smallArchive << QList<int>{400, 400, 400} << "together";
    }

    void refusesArchivesThatNeedZip64()
    {
        QFETCH(ZipLimits, limits);
        QFETCH(QList<int>, sizes);
        QFETCH(QString, reason);
        QStringList files;
        for (int i = 0; i < sizes.size(); ++i)
            files << write(QStringLiteral("f%1").arg(i), randomBytes(sizes[i], std::uint64_t(i)));
        ZipBuildOptions options;
        options.limits = limits;
        const QString archive = m_dir->filePath(QStringLiteral("out.zip"));
        try {
            ZipArchiveBuilder(options).build(archive, files);
            QFAIL("the archive was written");
        } catch (const ArchiveTooLargeError &e) {
            QVERIFY2(e.message().contains(reason) && e.message().contains(u"ZIP64"), qPrintable(e.message()));
        }
        QVERIFY2(!QFileInfo::exists(archive), "a refused archive was left on disk");
    }

    void refusesMoreThan65535Entries()
    {
        const QString empty = write(QStringLiteral("empty"), {});
        const QString archive = m_dir->filePath(QStringLiteral("out.zip"));
        QStringList files;
        for (int i = 0; i < 65536; ++i)
            files << empty;
        QVERIFY_THROWS_EXCEPTION(ArchiveTooLargeError, ZipArchiveBuilder().build(archive, files));
        QVERIFY(!QFileInfo::exists(archive));

        files.removeLast();
        ZipArchiveBuilder().build(archive, files);
        const QByteArray data = readAll(archive);
        QCOMPARE(Bytes{data}.u16(data.size() - 22 + 10), 65535u);
        const QStringList problems =
            ArchiveReaders::checkWithPython(archive, QList<ExpectedEntry>(65535, {"empty", {}}));
        QVERIFY2(problems.isEmpty(), qPrintable(problems.mid(0, 5).join(u'\n')));
    }

    void failsNamingTheFile_data()
    {
        QTest::addColumn<QString>("broken");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing file") << "gone.txt"
                                      << "does not exist";
        QTest::newRow("a pipe") << "pipe"
                                << "not a regular file";
        QTest::newRow("unreadable file") << "locked.txt"
                                         << "Permission denied";
    }

    void failsNamingTheFile()
    {
        QFETCH(QString, broken);
        QFETCH(QString, reason);
#ifdef Q_OS_WIN
        if (broken == u"locked.txt")
            QSKIP("Windows has no mode bits: a file of mode 0 is still readable");
        if (broken == u"pipe")
            QSKIP("Windows keeps no named pipe among a folder's files");
#else
        if (broken == u"locked.txt" && ::geteuid() == 0)
            QSKIP("root reads every file");
        ::mkfifo(QFile::encodeName(m_dir->filePath(QStringLiteral("pipe"))).constData(), 0644);
#endif
        write(QStringLiteral("locked.txt"), "x", 0);
        const QString brokenPath = m_dir->filePath(broken);
        const QStringList files{write(QStringLiteral("fine.txt"), "fine"), brokenPath,
                                write(QStringLiteral("after.txt"), "after")};

        RandomService random(11);
        ZipService service(random);
        const Outcome outcome = zip(service, files);
        QVERIFY(outcome.failure);
        try {
            std::rethrow_exception(outcome.failure);
        } catch (const FileSystemError &e) {
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(brokenPath)) &&
                         e.message().contains(reason),
                     qPrintable(e.message()));
        } catch (...) {
            QFAIL(qPrintable(QStringLiteral("not a FileSystemError: %1").arg(errorMessage(outcome.failure))));
        }
        QCOMPARE(m_logged, QStringList{"Started Zipping Files"});
    }

    void leavesNoUnfinishedArchiveBehind_data()
    {
        QTest::addColumn<bool>("vanishes");
        QTest::newRow("a file vanishes while the archive is built") << true;
        QTest::newRow("the build is cancelled") << false;
    }

    void leavesNoUnfinishedArchiveBehind()
    {
        QFETCH(bool, vanishes);
        const QStringList files{write(QStringLiteral("first.bin"), randomBytes(70000, 5)),
                                write(QStringLiteral("second.bin"), randomBytes(70000, 6))};
        // One thread, which compresses each file when its turn comes: the check before the second
        // file is where the second file goes, or the person cancels.
        ZipBuildOptions options;
        options.threads = 1;
        int checks = 0;
        options.cancelled = [&] {
            if (++checks < 2)
                return false;
            if (vanishes)
                QFile::remove(files[1]);
            return !vanishes;
        };
        const QString archive = m_dir->filePath(QStringLiteral("out.zip"));
        try {
            ZipArchiveBuilder(std::move(options)).build(archive, files);
            QFAIL("the build finished");
        } catch (const FileSystemError &error) {
            QVERIFY2(vanishes && error.message().contains(QDir::toNativeSeparators(files[1])),
                     qPrintable(error.message()));
        } catch (const CancelledError &) {
            QVERIFY(!vanishes);
        }
        QCOMPARE(checks, 2);
        QVERIFY(!QFileInfo::exists(archive));
    }

    // An entry must be the file as it was checked: one written to, cut short, grown or replaced
    // while it is packed fails the share, as a file that vanishes does, and leaves no archive.
    void failsOnAFileThatChangesWhilePacked_data()
    {
        QTest::addColumn<bool>("inPieces");
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("inFolder");
        for (const bool inPieces : {false, true}) {
            const char *kind = inPieces ? "a file read in pieces" : "a file read whole";
            for (const char *change : {"truncated", "extended", "rewritten", "replaced"})
                QTest::newRow(
                    qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(kind), QLatin1String(change))))
                    << inPieces << QString::fromLatin1(change) << false;
            QTest::newRow(
                qPrintable(QStringLiteral("%1 of a folder given, truncated").arg(QLatin1String(kind))))
                << inPieces << QStringLiteral("truncated") << true;
        }
    }

    void failsOnAFileThatChangesWhilePacked()
    {
        QFETCH(bool, inPieces);
        QFETCH(QString, change);
        QFETCH(bool, inFolder);
        const QByteArray content = randomBytes(300000, 8);
        // In a folder, its files go in by name: the first one's sorts first.
        const QString folder = inFolder ? QStringLiteral("tree/") : QString();
        if (inFolder)
            QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("tree")));
        const QString changing = write(folder + QStringLiteral("changing.bin"), content);
        const QString first = write(folder + QStringLiteral("a-first.bin"), randomBytes(70000, 5));
        const QStringList files =
            inFolder ? QStringList{m_dir->filePath(QStringLiteral("tree"))} : QStringList{first, changing};
        // Changed long ago, so that a change now gives it another time whatever the file system's
        // clock granularity.
        age(changing);
        const QString other = write(QStringLiteral("other.bin"), randomBytes(300000, 9));
        age(other);

        // One thread, which reads each piece when its turn comes: the check before a piece of the
        // changing file is where it changes, after the first file (and, in pieces, after its first
        // piece) was read.
        ZipBuildOptions options;
        options.threads = 1;
        options.chunkSize = inPieces ? 64 << 10 : 0;
        const int changeAt = inPieces ? 3 : 2;
        int checks = 0;
        options.cancelled = [&] {
            if (++checks != changeAt)
                return false;
            if (change == u"replaced") {
                QFile::remove(changing);
                QFile::rename(other, changing);
                return false;
            }
            QFile file(changing);
            if (change == u"truncated") {
                file.resize(50000);
            } else if (change == u"extended") {
                file.open(QIODevice::Append);
                file.write("more");
            } else {
                file.open(QIODevice::ReadWrite);
                file.write(randomBytes(content.size(), 10));
            }
            return false;
        };
        const QString archive = m_dir->filePath(QStringLiteral("out.zip"));
        try {
            ZipArchiveBuilder(std::move(options)).build(archive, files);
            QFAIL("the build finished");
        } catch (const FileSystemError &error) {
            QCOMPARE(error.message(),
                     QStringLiteral("changing.bin changed while it was being packed; share it again."));
        }
        QCOMPARE(checks, changeAt);
        QVERIFY(!QFileInfo::exists(archive));
    }

    void failsOnAnEmptyList()
    {
        RandomService random(1);
        ZipService service(random);
        const Outcome outcome = zip(service, {});
        QVERIFY(outcome.failure);
        QVERIFY_THROWS_EXCEPTION(FileSystemError, std::rethrow_exception(outcome.failure));
    }

    void keepsTheEventLoopTurningWhileItWorks()
    {
        const QString big = write(QStringLiteral("big.bin"), randomBytes(32 << 20, 4));
        RandomService random(3);
        ZipService service(random);
        Outcome outcome;
        int ticks = 0;
        QTimer timer;
        timer.setInterval(1);
        connect(&timer, &QTimer::timeout, this, [&] { ++ticks; });
        timer.start();

        capture(service.zipFile({big}), &outcome);
        QVERIFY2(!outcome.done, "zipFile returned only once the archive was finished");
        QVERIFY(QTest::qWaitFor([&] { return outcome.done; }, 120000));
        m_archives << outcome.archive;
        QVERIFY2(!outcome.failure, qPrintable(errorMessage(outcome.failure)));
        QVERIFY2(ticks > 0, "no timer fired while the archive was being built");
    }

    void writesTheSameBytesWhateverTheThreads_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<qint64>("budget");
        QTest::addColumn<bool>("lowPriority");
        QTest::newRow("two threads") << 2 << (qint64(192) << 20) << false;
        QTest::newRow("five threads") << 5 << (qint64(192) << 20) << false;
        QTest::newRow("four threads, one entry held at a time") << 4 << qint64(1) << false;
        QTest::newRow("three threads, a budget of a few entries") << 3 << qint64(300000) << false;
        QTest::newRow("one helper of low priority, the writer only writing") << 1 << qint64(1) << true;
        QTest::newRow("three helpers of low priority") << 3 << (qint64(192) << 20) << true;
    }

    void writesTheSameBytesWhateverTheThreads()
    {
        QFETCH(int, threads);
        QFETCH(qint64, budget);
        QFETCH(bool, lowPriority);
        std::mt19937_64 rng(8);
        QStringList files;
        for (int i = 0; i < 80; ++i) {
            const int size = int(rng() % 3 == 0 ? rng() % 400000 : rng() % 3000);
            files << write(QStringLiteral("%1/f.bin").arg(i), i % 2 ? randomBytes(size, rng()) : text(size));
        }
        const QDateTime moment(QDate(2024, 5, 6), QTime(7, 8, 10));
        ZipBuildOptions serial = fixedClock(moment);
        serial.threads = 1;
        const QByteArray expected = readAll(build(files, serial));

        ZipBuildOptions parallel = fixedClock(moment);
        parallel.threads = threads;
        parallel.memoryBudget = budget;
        parallel.lowPriority = lowPriority;
        QCOMPARE(readAll(build(files, parallel)), expected);
    }

    void joinsThePiecesOfALargeFileIntoOneEntry()
    {
        // Pieces of 64 KiB: stretches of text, random bytes and zeros of odd lengths make the
        // pieces' streams end at every bit of a byte, in stored and in compressed blocks.
        std::mt19937_64 rng(31);
        QByteArray large;
        while (large.size() < 5 * 1024 * 1024) {
            const int length = int(1000 + rng() % 150000);
            switch (rng() % 3) {
            case 0:
                large += text(length);
                break;
            case 1:
                large += randomBytes(length, rng());
                break;
            default:
                large += QByteArray(length, '\0');
                break;
            }
        }
        const QStringList files{write(QStringLiteral("small.txt"), text(1000)),
                                write(QStringLiteral("large.bin"), large),
                                write(QStringLiteral("exact.bin"), randomBytes(3 * 65536, 5)),
                                write(QStringLiteral("after.txt"), text(70000))};
        const QDateTime moment(QDate(2024, 5, 6), QTime(7, 8, 10));
        ZipBuildOptions pieces = fixedClock(moment);
        pieces.chunkSize = 65536;
        pieces.threads = 1;
        const QByteArray serial = readAll(build(files, pieces));
        pieces.threads = 3;
        pieces.memoryBudget = 300000;
        const QString archive = build(files, pieces);
        QCOMPARE(readAll(archive), serial);

        const QList<ExpectedEntry> expected = ArchiveReaders::entriesOf(files);
        QStringList problems = ArchiveReaders::checkWithPython(archive, expected);
        problems += ArchiveReaders::checkWithUnzip(archive, expected);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));

        // The CRC-32 and sizes written into each local header once its last piece was known
        // agree with the central directory, and the entries lie back to back.
        const Bytes b{serial};
        const qsizetype end = serial.size() - 22;
        qsizetype central = qsizetype(b.u32(end + 16));
        qsizetype local = 0;
        for (int i = 0; i < files.size(); ++i) {
            QCOMPARE(b.u32(central), 0x02014B50u);
            QCOMPARE(qsizetype(b.u32(central + 42)), local);
            QCOMPARE(b.u32(local + 14), b.u32(central + 16));
            QCOMPARE(b.u32(local + 18), b.u32(central + 20));
            QCOMPARE(b.u32(local + 22), b.u32(central + 24));
            QCOMPARE(qsizetype(b.u32(local + 22)), QFileInfo(files[i]).size());
            local += 30 + b.u16(local + 26) + qsizetype(b.u32(local + 18));
            central += 46 + b.u16(central + 28);
        }
        QCOMPARE(local, qsizetype(b.u32(end + 16)));

        // A file no larger than a piece is compressed exactly as when files are never split.
        const QStringList onePiece{files.first(), write(QStringLiteral("edge.bin"), text(65536))};
        ZipBuildOptions whole = fixedClock(moment);
        whole.chunkSize = 0;
        const QByteArray unsplit = readAll(build(onePiece, whole));
        QCOMPARE(readAll(build(onePiece, pieces)), unsplit);
    }

    // A large file is read and compressed in pieces of one size: the buffers of a piece written
    // serve the next, so a build asks for as many as it holds at once, not two for every piece.
    void theBuffersOfAPieceWrittenServeTheNext()
    {
        const QStringList files{write(QStringLiteral("large.bin"), randomBytes(60 * int(bigArray), 17))};
        ZipBuildOptions options = fixedClock(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 10)));
        options.chunkSize = bigArray;
        options.threads = 3;
        options.memoryBudget = 4 * qint64(bigArray);
        const int before = bigArrays.load();
        const QString archive = build(files, options);
        const int asked = bigArrays.load() - before;
        QVERIFY2(asked <= 16, qPrintable(QString::number(asked)));
        const QList<ExpectedEntry> expected = ArchiveReaders::entriesOf(files);
        const QStringList problems = ArchiveReaders::checkWithPython(archive, expected);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    void buildsTwoArchivesAtOnce()
    {
        const Files first{{"one/a.bin", randomBytes(3 << 20, 21)}, {"one/b.txt", text(200000)}};
        const Files second{{"two/c.bin", randomBytes(2 << 20, 22)}, {"two/d.txt", text(100000)}};
        RandomService random(13);
        ZipService service(random);
        Outcome a;
        Outcome b;
        capture(service.zipFile(write(first)), &a);
        capture(service.zipFile(write(second)), &b);
        QVERIFY(QTest::qWaitFor([&] { return a.done && b.done; }, 120000));
        m_archives << a.archive << b.archive;
        QVERIFY2(!a.failure && !b.failure, "a concurrent archive failed");
        QVERIFY(a.archive != b.archive);
        for (const auto &[archive, files] : {std::pair{a.archive, first}, std::pair{b.archive, second}}) {
            QList<ExpectedEntry> expected;
            for (const auto &[path, content] : files)
                expected.append({QFileInfo(path).fileName().toUtf8(), content});
            const QStringList problems = ArchiveReaders::checkWithPython(archive, expected);
            QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
        }
    }
};

QTEST_GUILESS_MAIN(TestZipService)
#include "tst_zip_service.moc"
