// SPDX-License-Identifier: MIT
#include <filesystem>

#include <csignal>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "errors/errors.h"
#include "platform/dotenv.h"
#include "platform/settings_file.h"
#include "services/logger.h"
#include "services/settings_service.h"
#include "support/owner_only.h"

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

namespace {

const DotEnv::Entries newValues{
    {"GITHUB_TOKEN", "github_pat_11AAB"}, {"GITHUB_USERNAME", "someone"}, {"GITHUB_REPO_NAME", "files"}};

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

//! Saving the three settings as a person editing the file would: only their lines change, the rest
//! of the file stays as it was, and the file ends owner-only, replaced whole; the settings then
//! in use are the saved ones.
class TestSettingsFileWriter final : public QObject
{
    Q_OBJECT

private slots:
    void changesOnlyTheLinesOfTheValues_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");

        QTest::newRow("no file yet") << QString()
                                     << "GITHUB_TOKEN=github_pat_11AAB\nGITHUB_USERNAME=someone\n"
                                        "GITHUB_REPO_NAME=files\n";
        QTest::newRow("comments, other keys and order kept; missing key added at the end")
            << "# Velmo\nSHORTENER_BASE_URL=http://x/\n\nGITHUB_REPO_NAME=old # where\n"
               "export GITHUB_TOKEN = 'abc#def\nOTHER=$GITHUB_TOKEN\nGITHUB_REPO_NAME=ignored"
            << "# Velmo\nSHORTENER_BASE_URL=http://x/\n\nGITHUB_REPO_NAME=files # where\n"
               "export GITHUB_TOKEN=github_pat_11AAB\nOTHER=$GITHUB_TOKEN\nGITHUB_REPO_NAME=ignored\n"
               "GITHUB_USERNAME=someone\n";
        QTest::newRow("Windows line ends kept")
            << "GITHUB_USERNAME=a\r\n# note\r\n"
            << "GITHUB_USERNAME=someone\r\n# note\r\nGITHUB_TOKEN=github_pat_11AAB\r\n"
               "GITHUB_REPO_NAME=files\r\n";
        QTest::newRow("commented-out key is not its line")
            << "# GITHUB_TOKEN=example\nGITHUB_TOKEN=\nGITHUB_USERNAME=x\nGITHUB_REPO_NAME=y\n"
            << "# GITHUB_TOKEN=example\nGITHUB_TOKEN=github_pat_11AAB\nGITHUB_USERNAME=someone\n"
               "GITHUB_REPO_NAME=files\n";
    }

    void changesOnlyTheLinesOfTheValues()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        const QString written = SettingsFile::withValues(before, newValues);
        QCOMPARE(written, after);
        const DotEnv::Entries read = DotEnv::parse(written);
        for (const auto &[key, value] : newValues)
            QCOMPARE(std::find(read.cbegin(), read.cend(), std::pair{key, value}) != read.cend(), true);
    }

    void valuesReadBackAsTyped_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("line");
        QTest::newRow("plain") << "ghp_A1-b.c"
                               << "GITHUB_TOKEN=ghp_A1-b.c";
        QTest::newRow("a # kept in quotes") << "ab#cd"
                                            << "GITHUB_TOKEN='ab#cd'";
        QTest::newRow("a reference kept literal") << "a$HOME"
                                                  << "GITHUB_TOKEN='a$HOME'";
        QTest::newRow("inner spaces") << "my files"
                                      << "GITHUB_TOKEN='my files'";
        QTest::newRow("double quote") << "say \"hi\""
                                      << "GITHUB_TOKEN='say \"hi\"'";
    }

    void valuesReadBackAsTyped()
    {
        QFETCH(QString, value);
        QFETCH(QString, line);
        const QString written = SettingsFile::withValues({}, {{"GITHUB_TOKEN", value}});
        QCOMPARE(written, line + u'\n');
        QCOMPARE(DotEnv::parse(written).front().second, value);
    }

    void refusesValuesTheFileCannotKeep_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("line break") << "ab\ncd";
        QTest::newRow("single quote and #") << "it's#1";
        QTest::newRow("trailing backslash and space") << "a b\\";
    }

    void refusesValuesTheFileCannotKeep()
    {
        QFETCH(QString, value);
        try {
            (void)SettingsFile::withValues(QStringLiteral("A=1\n"), {{"GITHUB_TOKEN", value}});
            QFAIL("a value that would read back differently was written");
        } catch (const ArgumentError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("GITHUB_TOKEN")), qPrintable(error.message()));
            QVERIFY(!error.message().contains(value));
        }
    }

    void savesOwnerOnlyReplacingTheFileWhole()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("config/Velmo/.env"));
        SettingsFile(path).write(newValues);
        QCOMPARE(testing::whoElseMayReadOrWrite(path), QString());
        QCOMPARE(readAll(path),
                 "GITHUB_TOKEN=github_pat_11AAB\nGITHUB_USERNAME=someone\nGITHUB_REPO_NAME=files\n");

        // A file a person made readable by others ends owner-only too, its other lines kept.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("# mine\nGITHUB_USERNAME=before\n");
        file.close();
        QVERIFY(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                    QFileDevice::ReadGroup | QFileDevice::ReadOther));
        SettingsFile(path).write(newValues);
        QCOMPARE(testing::whoElseMayReadOrWrite(path), QString());
        QCOMPARE(readAll(path), "# mine\nGITHUB_USERNAME=someone\nGITHUB_TOKEN=github_pat_11AAB\n"
                                "GITHUB_REPO_NAME=files\n");
        // Nothing of the temporary file is left beside it.
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden), QStringList({".env"}));
    }

    void savedSettingsAreLoadedAndAnnounced()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Velmo/.env"));
        SettingsService settings{SettingsFile(path)};
        settings.load();
        QSignalSpy changed(&settings, &SettingsService::changed);
        settings.save({{"GITHUB_TOKEN", "github_pat_11AAB"}, {"GITHUB_USERNAME", "someone"}});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(settings.settings().value(QStringLiteral("GITHUB_USERNAME")), QStringLiteral("someone"));
        QCOMPARE(settings.problems(),
                 QStringList{path + QStringLiteral(": GITHUB_REPO_NAME is missing or empty.")});
        QCOMPARE(Logger::redacted(QStringLiteral("github_pat_11AAB")), QStringLiteral("[redacted]"));

        // A value the file cannot keep changes neither the file nor the settings in use.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, settings.save({{"GITHUB_USERNAME", "two\nlines"}}));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(settings.settings().value(QStringLiteral("GITHUB_USERNAME")), QStringLiteral("someone"));
        QCOMPARE(readAll(path), "GITHUB_TOKEN=github_pat_11AAB\nGITHUB_USERNAME=someone\n");
        Logger::reset();
    }

    // The process may write no more than `limit` bytes into any file, as a full disk allows: a write
    // beyond it fails (EFBIG), at the first byte or part way through.
    void aFailedWriteLeavesTheOldFileAsItWas_data()
    {
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("comment");
        QTest::newRow("not one byte can be written") << 0 << 10;
        QTest::newRow("cut short in Qt's write buffer") << 100 << 3000;
        QTest::newRow("cut short past Qt's write buffer") << 20000 << 100000;
    }

    void aFailedWriteLeavesTheOldFileAsItWas()
    {
        QFETCH(int, comment);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral(".env"));
        // Hand-written lines a person keeps, long enough that the new file passes the limit.
        const QByteArray before = "# " + QByteArray(comment, 'k') + "\nGITHUB_TOKEN=old\nMY_KEY=kept\n";
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(before);
        file.close();

#ifdef Q_OS_WIN
        QSKIP("Windows has no limit a process sets on the size of the files it writes");
#else
        QFETCH(int, limit);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit tight = old;
        tight.rlim_cur = rlim_t(limit);
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &tight), 0);
        const auto restore = qScopeGuard([&] {
            ::setrlimit(RLIMIT_FSIZE, &old);
            std::signal(SIGXFSZ, oldHandler);
        });
        try {
            SettingsFile(path).write(newValues);
            QFAIL("the write was taken as done");
        } catch (const FileSystemError &error) {
            QVERIFY2(error.message().contains(path) &&
                         error.message().contains(QStringLiteral("File too large")),
                     qPrintable(error.message()));
            QCOMPARE(error.reason(), QStringLiteral("File too large"));
        }
        QCOMPARE(readAll(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({".env"}));
#endif
    }

    void aFolderThatCannotBeMadeIsAFileSystemError()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("config")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString path = dir.filePath(QStringLiteral("config/Velmo/.env"));
        try {
            SettingsFile(path).write(newValues);
            QFAIL("a settings file was written where no folder can be");
        } catch (const FileSystemError &error) {
            // The folder as the platform writes paths: the message is shown to the user.
            QVERIFY2(error.message().contains(QDir::toNativeSeparators(QFileInfo(path).path())),
                     qPrintable(error.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestSettingsFileWriter)
#include "tst_settings_file_writer.moc"
