// SPDX-License-Identifier: MIT
#include <memory>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/single_instance.h"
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

const QString kToken = QStringLiteral("ghp_twoVelmosE2e9f8e7d6c5b4a");
const QString kOwner = QStringLiteral("two-owner");
const QString kRepo = QStringLiteral("two-files");

QString historyPath()
{
    return QDir(testing::velmoConfigFolder()).filePath(QStringLiteral("history.json"));
}

//! The first file's name of every share the history file holds, newest first.
QStringList namesInTheHistoryFile()
{
    QStringList names;
    for (const HistoryEntry &entry : HistoryFile(historyPath()).load(QDateTime()).entries)
        names << entry.firstFileName;
    return names;
}

} // namespace

//! Velmo started while another Velmo runs on the same configuration folder, as a person does from
//! a file manager or a terminal: the later one hands its files to the window that runs and ends, a
//! window still on the setup page keeps them until it can share, what a crashed Velmo left behind
//! does not stop the next, and two that do run at once both keep every share in the history.
class TestTwoVelmosE2E final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StandInServer> m_server;
    VelmoView m_view;
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<testing::HomeScreen> m_screen;
    std::unique_ptr<QTemporaryDir> m_work;

    //! The program in this process, on the settings as they are; with `listening`, it takes the
    //! files of a Velmo started later, as the program's start-up has it do.
    void startProgram(bool listening)
    {
        platform::setOsOverride(platform::Os::Linux);
        m_view = startVelmo();
        QVERIFY(m_view.window);
        QVERIFY(QTest::qWaitForWindowExposed(m_view.window));
        m_screen = std::make_unique<testing::HomeScreen>(m_view.window);
        if (!listening)
            return;
        m_instance = std::make_unique<SingleInstance>(
            QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation));
        QCOMPARE(m_instance->start({}), SingleInstance::Start::First);
        m_instance->setReceiver([this](const QList<QUrl> &files) { shareHandedOver(m_view, files); });
    }

    [[nodiscard]] QString writeFile(const QString &name) const
    {
        QFile file(m_work->filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(name.toUtf8()) != name.toUtf8().size())
            qFatal("could not write a fixture file");
        return file.fileName();
    }

    //! The real program, started in the work folder with `arguments`.
    [[nodiscard]] std::unique_ptr<QProcess> velmo(const QStringList &arguments) const
    {
        auto process = std::make_unique<QProcess>();
        process->setWorkingDirectory(m_work->path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_LOGGING_RULES"),
                           QStringLiteral("qt.qpa.*=false;velmo.debug=false"));
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process->start(QStringLiteral(VELMO_BINARY_DIR "/velmo"), arguments);
        return process;
    }

    static void stop(QProcess &process)
    {
        process.kill();
        process.waitForFinished();
    }

    [[nodiscard]] bool linkShownFor(qsizetype shares) const
    {
        return m_server->storedPaths().size() == shares && m_screen->shown("homePage") &&
               m_screen->emblemShown() == QStringLiteral("doneIcon") &&
               m_screen->text("linkText").startsWith(m_server->origin().toString());
    }

    void dropAndWaitForTheLink(const QString &name)
    {
        const qsizetype before = m_server->storedPaths().size();
        m_screen->dropFiles({QUrl::fromLocalFile(writeFile(name))}, QPoint(100, 400));
        QTRY_VERIFY_WITH_TIMEOUT(linkShownFor(before + 1), 30000);
    }

    void openHistory()
    {
        m_screen->click(QStringLiteral("historyButton"));
        QTRY_COMPARE(m_screen->item("historyLoader")->property("status").toInt(), 1);
        QTRY_VERIFY(m_screen->shown("historyPage"));
    }

private slots:
    void init()
    {
        testing::failOnQmlWarnings();
        m_work = std::make_unique<QTemporaryDir>();
        Logger::reset();
        QVERIFY(QDir(testing::velmoConfigFolder()).mkpath(QStringLiteral(".")));
        QFile::remove(historyPath());
        m_server = std::make_unique<StandInServer>();
        m_server->setToken(kToken);
        m_server->addRepository(kOwner, kRepo);
        QVERIFY(m_server->start());
        QVERIFY(testing::writeStandInSettings(*m_server, kToken, kOwner, kRepo));
    }

    void cleanup()
    {
        m_instance.reset();
        m_screen.reset();
        m_view = {};
        m_server.reset();
        testing::resetProcessState();
    }

    void aVelmoStartedLaterHandsItsFilesToTheWindow()
    {
        startProgram(true);
        dropAndWaitForTheLink(QStringLiteral("one.txt"));
        openHistory();

        // As a terminal gives it: a name relative to the folder that Velmo is started in.
        (void)writeFile(QStringLiteral("two.txt"));
        const std::unique_ptr<QProcess> second = velmo({QStringLiteral("two.txt")});
        // This process is the window: it answers while the test waits.
        QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, 30000);
        QCOMPARE(second->exitStatus(), QProcess::NormalExit);
        QCOMPARE(second->exitCode(), 0);
        // The window leaves its history for the home screen and shares the file.
        QTRY_VERIFY_WITH_TIMEOUT(linkShownFor(2), 30000);
        QVERIFY2(m_server->storedPaths().last().contains(QStringLiteral("/two_txt_")),
                 qPrintable(m_server->storedPaths().last()));

        dropAndWaitForTheLink(QStringLiteral("three.txt"));
        locator().get<HistoryService>().waitForSaved();
        QCOMPARE(namesInTheHistoryFile(), QStringList({"three.txt", "two.txt", "one.txt"}));
    }

    void aWindowOnTheSetupPageSharesThemOnceSaved()
    {
        // Settings without a token yet: the window opens on the setup page.
        QVERIFY(testing::writeStandInSettings(*m_server, QString(), kOwner, kRepo));
        startProgram(true);
        QTRY_COMPARE(m_screen->item("setupLoader")->property("status").toInt(), 1);

        (void)writeFile(QStringLiteral("waiting.txt"));
        const std::unique_ptr<QProcess> second = velmo({QStringLiteral("waiting.txt")});
        QTRY_COMPARE_WITH_TIMEOUT(second->state(), QProcess::NotRunning, 30000);
        QCOMPARE(second->exitCode(), 0);
        QTest::qWait(200);
        QVERIFY(m_screen->shown("setupPage"));
        QVERIFY(m_server->storedPaths().isEmpty());

        m_screen->typeInto(QStringLiteral("tokenField"), kToken);
        m_screen->click(QStringLiteral("saveButton"));
        QTRY_VERIFY_WITH_TIMEOUT(linkShownFor(1), 30000);
        QVERIFY(m_server->storedPaths().first().contains(QStringLiteral("/waiting_txt_")));
    }

    void whatACrashedVelmoLeftDoesNotStopTheNext()
    {
        const QString socket = SingleInstance::serverName(testing::velmoConfigFolder());
        const std::unique_ptr<QProcess> crashed = velmo({});
#ifdef Q_OS_WIN
        // A named pipe, not a file: listening once a connection is taken, it goes with its process
        // however that ends.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&socket] {
                QLocalSocket probe;
                probe.connectToServer(socket);
                return probe.waitForConnected(1000);
            }(),
            30000);
        stop(*crashed);
#else
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(socket), 30000);
        stop(*crashed);
        // Killed, it could close nothing: its socket is still there, with no one behind it.
        QVERIFY(QFileInfo::exists(socket));
#endif

        (void)writeFile(QStringLiteral("after-a-crash.txt"));
        const std::unique_ptr<QProcess> next = velmo({QStringLiteral("after-a-crash.txt")});
        const auto stopNext = qScopeGuard([&next] { stop(*next); });
        QTRY_COMPARE_WITH_TIMEOUT(m_server->storedPaths().size(), 1, 30000);
        QVERIFY(m_server->storedPaths().first().contains(QStringLiteral("/after-a-crash_txt_")));
        QCOMPARE(next->state(), QProcess::Running);
        // It listens in the crashed one's place: one started after it hands its files over.
        (void)writeFile(QStringLiteral("handed.txt"));
        const std::unique_ptr<QProcess> third = velmo({QStringLiteral("handed.txt")});
        QVERIFY(third->waitForFinished(30000));
        QCOMPARE(third->exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_server->storedPaths().size(), 2, 30000);
        QVERIFY(m_server->storedPaths().last().contains(QStringLiteral("/handed_txt_")));
    }

    void twoVelmosSharingAtOnceKeepEveryShare()
    {
        // A window that has shown its history and takes no hand-over, as one that could not
        // listen, and each time another Velmo that shares at the same moment on its own.
        startProgram(false);
        openHistory();
        m_screen->click(QStringLiteral("backButton"));
        QTRY_VERIFY(m_screen->shown("homePage"));
        QStringList all;
        for (int round = 1; round <= 4; ++round) {
            const QString mine = QStringLiteral("window-%1.txt").arg(round);
            const QString theirs = QStringLiteral("other-%1.txt").arg(round);
            const std::unique_ptr<QProcess> other = velmo({writeFile(theirs)});
            const auto stopOther = qScopeGuard([&other] { stop(*other); });
            const qsizetype before = m_server->storedPaths().size();
            m_screen->dropFiles({QUrl::fromLocalFile(writeFile(mine))}, QPoint(100, 400));
            QTRY_COMPARE_WITH_TIMEOUT(m_server->storedPaths().size(), before + 2, 30000);
            QTRY_VERIFY_WITH_TIMEOUT(namesInTheHistoryFile().contains(theirs), 30000);
            locator().get<HistoryService>().waitForSaved();
            all << mine << theirs;
        }
        QStringList kept = namesInTheHistoryFile();
        kept.sort();
        all.sort();
        QCOMPARE(kept, all);
        // The window's own list has them all too, once it has written again.
        dropAndWaitForTheLink(QStringLiteral("last.txt"));
        locator().get<HistoryService>().waitForSaved();
        QTRY_COMPARE(locator().get<HistoryService>().entries().size(), all.size() + 1);
        QCOMPARE(namesInTheHistoryFile().size(), all.size() + 1);
    }
};

int main(int argc, char **argv)
{
    platform::selectHeadlessDisplay();
    VelmoApplication app(argc, argv);
    TestTwoVelmosE2E test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_two_velmos_e2e.moc"
