// SPDX-License-Identifier: MIT
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>
#include <unistd.h>

#include "app/startup.h"
#include "app/velmo_application.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "services/history_file.h"
#include "services/history_service.h"
#include "services/locator.h"
#include "services/logger.h"
#include "stand_in_server.h"
#include "support/home_screen.h"
#include "support/process_state.h"
#include "support/qml_warnings.h"
#include "support/stand_in_settings.h"

namespace {

const QString kToken = QStringLiteral("ghp_fullDiskE2e0a1b2c3d4e5f");
const QString kOwner = QStringLiteral("disk-owner");
const QString kRepo = QStringLiteral("disk-files");
//! Set in the copy of this test that runs in a user namespace of its own.
const char *const kInNamespace = "VELMO_TEST_IN_USER_NAMESPACE";

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

//! The program started with its configuration folder on a file system that is full, as a person
//! meets it: a share still ends with its link and says that the history could not keep it, Save on
//! the setup page says why it could not save, and neither file loses a byte.
class TestFullDiskE2E final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StandInServer> m_server;
    VelmoView m_view;
    std::unique_ptr<testing::HomeScreen> m_screen;
    std::unique_ptr<QTemporaryDir> m_files;
    QList<DeveloperLogEntry> m_entries;
    bool m_mounted = false;

    [[nodiscard]] static QString folder() { return testing::velmoConfigFolder(); }
    [[nodiscard]] static QString inFolder(const char *name)
    {
        return QDir(folder()).filePath(QString::fromLatin1(name));
    }

    //! The configuration folder on a file system of 64 KiB of its own; false (and why, in
    //! `reason`) where this process may not mount one.
    bool mountTinyFileSystem(QString *reason)
    {
        if (!QDir().mkpath(folder()))
            return false;
        if (::mount("tmpfs", QFile::encodeName(folder()).constData(), "tmpfs", 0, "size=64k,mode=0700") !=
            0) {
            *reason = QStringLiteral("a tmpfs cannot be mounted here (%1)")
                          .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        m_mounted = true;
        return true;
    }

    //! Fills what is left of the file system, as another program would.
    static void fill()
    {
        QFile filler(inFolder("filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size()) {
        }
        filler.close();
        QFile one(inFolder("probe"));
        QVERIFY(one.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        QCOMPARE(one.write("x"), qint64(-1));
        one.close();
        QVERIFY(QFile::remove(inFolder("probe")));
    }

    [[nodiscard]] static QStringList filesInFolder()
    {
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }

    static HistoryEntry earlierShare()
    {
        HistoryEntry entry;
        entry.sharedAt = QDateTime(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC);
        entry.firstFileName = QStringLiteral("earlier.txt");
        entry.archiveName = QStringLiteral("earlier_txt_AbCdEfGhIjKlMnO.zip");
        entry.share.link = QStringLiteral("https://example.org/earlier");
        entry.share.downloadUrl = entry.share.link;
        entry.share.owner = kOwner;
        entry.share.repo = kRepo;
        entry.share.path = QStringLiteral("FolderOfFifteen/") + entry.archiveName;
        entry.share.blobSha = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
        return entry;
    }

    void startProgram()
    {
        Logger::setDeveloperLogSink([this](const DeveloperLogEntry &entry) { m_entries << entry; });
        platform::setOsOverride(platform::Os::Linux);
        m_view = startVelmo();
        QVERIFY(m_view.window);
        QVERIFY(QTest::qWaitForWindowExposed(m_view.window));
        m_screen = std::make_unique<testing::HomeScreen>(m_view.window);
    }

    //! Drops a file of its own on the window and waits for the link on screen.
    void shareAndWaitForTheLink(const QString &name)
    {
        const qsizetype before = m_server->storedPaths().size();
        QFile file(m_files->filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(name.toUtf8());
        file.close();
        m_screen->dropFiles({QUrl::fromLocalFile(file.fileName())}, QPoint(100, 400));
        QTRY_VERIFY_WITH_TIMEOUT(m_server->storedPaths().size() == before + 1 &&
                                     m_screen->emblemShown() == QStringLiteral("doneIcon") &&
                                     m_screen->text("linkText").startsWith(m_server->origin().toString()),
                                 30000);
    }

    [[nodiscard]] bool loggedError(const QString &message, const QString &words) const
    {
        for (const DeveloperLogEntry &entry : m_entries) {
            if (entry.level == LogLevel::Error && entry.message == message &&
                entry.error.value_or(QString()).contains(words))
                return true;
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        // What a run that crashed left mounted over the folder.
        while (::umount2(QFile::encodeName(folder()).constData(), MNT_DETACH) == 0) {
        }
    }

    void init()
    {
        testing::failOnQmlWarnings();
        m_files = std::make_unique<QTemporaryDir>();
        m_entries.clear();
        Logger::reset();
        m_server = std::make_unique<StandInServer>();
        m_server->setToken(kToken);
        m_server->addRepository(kOwner, kRepo);
        QVERIFY(m_server->start());
        QString reason;
        if (!mountTinyFileSystem(&reason))
            QSKIP(qPrintable(reason));
    }

    void cleanup()
    {
        m_screen.reset();
        m_view = {};
        m_server.reset();
        testing::resetProcessState();
        if (m_mounted)
            ::umount2(QFile::encodeName(folder()).constData(), MNT_DETACH);
        m_mounted = false;
    }

    void aShareEndsWithItsLinkAndSaysTheHistoryCouldNotKeepIt()
    {
        QVERIFY(testing::writeStandInSettings(*m_server, kToken, kOwner, kRepo));
        HistoryFile(inFolder("history.json")).save({earlierShare()});
        fill();
        const QByteArray history = readAll(inFolder("history.json"));
        const QByteArray settings = readAll(inFolder(".env"));

        startProgram();
        shareAndWaitForTheLink(QStringLiteral("on-a-full-disk.txt"));
        QTRY_VERIFY(m_screen->item("toastText"));
        QTRY_COMPARE(
            m_screen->text("toastText"),
            QStringLiteral("The link works, but the share could not be kept in the history: No space left "
                           "on device."));
        QVERIFY(m_screen->toastShowing());
        QVERIFY(loggedError(QStringLiteral("Share history not saved"),
                            QStringLiteral("No space left on device")));
        // Both files as they were, and nothing of a write left beside them.
        QCOMPARE(readAll(inFolder("history.json")), history);
        QCOMPARE(readAll(inFolder(".env")), settings);
        QCOMPARE(filesInFolder(), QStringList({".env", "filler", "history.json"}));

        // Once there is room again, the next write keeps that share as well.
        QVERIFY(QFile::remove(inFolder("filler")));
        shareAndWaitForTheLink(QStringLiteral("with-room-again.txt"));
        locator().get<HistoryService>().waitForSaved();
        QStringList names;
        for (const HistoryEntry &entry : HistoryFile(inFolder("history.json")).load(QDateTime()).entries)
            names << entry.firstFileName;
        QCOMPARE(names, QStringList({"with-room-again.txt", "on-a-full-disk.txt", "earlier.txt"}));
    }

    void saveOnTheSetupPageSaysWhyAndKeepsTheFile()
    {
        // A file a person began by hand, without a token yet: the setup page opens.
        const QString text =
            QStringLiteral("# mine, by hand\nKEEP_ME=1\nGITHUB_USERNAME=%1\nGITHUB_API_BASE_URL=%2\n"
                           "SHORTENER_BASE_URL=%3\n")
                .arg(kOwner, m_server->githubApiBaseUrl().toString(),
                     m_server->shortenerBaseUrl().toString());
        QFile file(inFolder(".env"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        file.close();
        fill();

        startProgram();
        QTRY_COMPARE(m_screen->item("setupLoader")->property("status").toInt(), 1);
        m_screen->typeInto(QStringLiteral("tokenField"), kToken);
        m_screen->typeInto(QStringLiteral("repoField"), kRepo);
        m_screen->click(QStringLiteral("saveButton"));
        QTRY_VERIFY(m_screen->text("verdictText").contains(QStringLiteral("No space left on device")));
        const QString verdict = m_screen->text("verdictText");
        QVERIFY2(verdict.contains(inFolder(".env")) && !verdict.contains(QStringLiteral("is empty")),
                 qPrintable(verdict));
        QVERIFY(!verdict.contains(kToken));
        QVERIFY(m_screen->shown("setupPage"));
        QCOMPARE(QString::fromUtf8(readAll(inFolder(".env"))), text);
        QCOMPARE(filesInFolder(), QStringList({".env", "filler"}));

        // With room again, the same Save works and the home screen follows.
        QVERIFY(QFile::remove(inFolder("filler")));
        m_screen->click(QStringLiteral("saveButton"));
        QTRY_VERIFY(m_screen->shown("homePage"));
        QVERIFY(readAll(inFolder(".env")).startsWith("# mine, by hand\nKEEP_ME=1\n"));
    }
};

int main(int argc, char **argv)
{
    // Mounting a file system takes the superuser. Anyone else runs this test again as the
    // superuser of a user namespace of their own, where the mount is theirs alone; where that is
    // refused too, the cases say so and skip.
    if (::geteuid() != 0 && !qEnvironmentVariableIsSet(kInNamespace) &&
        std::system("unshare -rm true >/dev/null 2>&1") == 0) {
        qputenv(kInNamespace, "1");
        std::vector<char *> arguments{const_cast<char *>("unshare"), const_cast<char *>("-rm")};
        for (int i = 0; i < argc; ++i)
            arguments.push_back(argv[i]);
        arguments.push_back(nullptr);
        ::execvp("unshare", arguments.data());
    }
    platform::selectHeadlessDisplay();
    VelmoApplication app(argc, argv);
    TestFullDiskE2E test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_full_disk_e2e.moc"
