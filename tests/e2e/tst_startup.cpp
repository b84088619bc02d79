// SPDX-License-Identifier: MIT
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/startup.h"
#include "app/velmo_application.h"
#include "errors/errors.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "platform/settings_file.h"
#include "quick_support/quick_items.h"
#include "services/locator.h"
#include "services/logger.h"
#include "services/settings_service.h"
#include "stand_in_server.h"
#include "support/archive_readers.h"
#include "support/file_names.h"
#include "support/process_state.h"
#include "support/qml_warnings.h"
#include "support/stand_in_settings.h"

using quick_support::findItem;

namespace {

const QByteArray token = "ghp_startupTestToken0123456789";
const QByteArray validSettings =
    "GITHUB_TOKEN=" + token + "\nGITHUB_USERNAME=someone\nGITHUB_REPO_NAME=files\n";

//! An object whose event handler fails, as a faulty view element would.
class ThrowingObject final : public QObject
{
public:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            throw VelmoError(QStringLiteral("Handler failed"));
        return QObject::event(event);
    }
};

} // namespace

//! The start-up sequence: settings from the user's configuration folder, the registry, the view,
//! the window set-up on Windows and macOS, and the errors that stop it.
class TestStartup final : public QObject
{
    Q_OBJECT

private:
    QList<DeveloperLogEntry> m_entries;

    static QString settingsFolder() { return testing::velmoConfigFolder(); }

    static void writeSettings(const QByteArray &bytes)
    {
        QVERIFY(QDir().mkpath(settingsFolder()));
        QFile file(QDir(settingsFolder()).filePath(".env"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    int timingLines() const
    {
        return int(std::count_if(m_entries.cbegin(), m_entries.cend(), [](const DeveloperLogEntry &entry) {
            return entry.message.startsWith(QStringLiteral("Locator setup in "));
        }));
    }

    //! Where the program started by the test looks for its settings: on Linux the folder given in
    //! XDG_CONFIG_HOME, on Windows, which has no such variable, %LOCALAPPDATA%\Velmo of the test's
    //! own Wine prefix.
    static QString childSettingsFolder(const QTemporaryDir &configHome)
    {
#ifdef Q_OS_WIN
        Q_UNUSED(configHome)
        return settingsFolder();
#else
        return QDir(configHome.path()).filePath("Velmo");
#endif
    }

    static QProcessEnvironment headlessEnvironment(const QString &configHome)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        // Qt's own headless mode, as a test runner selects it.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("QT_QUICK_BACKEND", "software");
        env.insert("XDG_CONFIG_HOME", configHome);
        return env;
    }

    //! Valid settings for the program a test starts, pointing at `server`, in `config`.
    [[nodiscard]] static bool writeSettingsForStandIn(const QTemporaryDir &config, StandInServer &server)
    {
        QFile settings(QDir(childSettingsFolder(config)).filePath(".env"));
        return QDir().mkpath(childSettingsFolder(config)) && settings.open(QIODevice::WriteOnly) &&
               settings.write(validSettings + "GITHUB_API_BASE_URL=" + server.githubApiBaseUrl().toEncoded() +
                              "\nSHORTENER_BASE_URL=" + server.shortenerBaseUrl().toEncoded() + "\n") > 0;
    }

private slots:
    // On Linux the sandbox is CTest's configuration folder; on Windows, testing::velmoConfigFolder()
    // refuses to run outside a Wine prefix of the test's own.
    void initTestCase()
    {
#ifndef Q_OS_WIN
        QVERIFY(!qEnvironmentVariable("XDG_CONFIG_HOME").isEmpty());
#endif
    }

    void init()
    {
        testing::failOnQmlWarnings();
        QFile::remove(QDir(settingsFolder()).filePath(".env"));
        testing::startFromFreshProcessState(m_entries);
    }

    void cleanup()
    {
        testing::resetProcessState();
    }

    void startsWithValidSettings()
    {
        writeSettings(validSettings);
        VelmoView view = startVelmo();
        QVERIFY(view.window);
        QCOMPARE(view.window->color(), QColor(0x7d, 0x5d, 0xec));
        QCOMPARE(locator().get<SettingsService>().settings().value("GITHUB_USERNAME"),
                 QStringLiteral("someone"));
        QCOMPARE(locator().registeredNames().size(), 10);
        QTRY_VERIFY(view.window->isExposed());
        QTest::qWait(100);
        QCOMPARE(timingLines(), 1);
        // Start-up itself builds nothing: every service comes into being when the screen first asks,
        // the screen's own services first, then the share flow with what it pulls in (each records
        // itself once its constructor has finished, so dependencies come before their users); once
        // the first frame is shown, the expiry of shares with the history it watches.
        QTRY_COMPARE(
            locator().constructionOrder(),
            QStringList({"ToastService", "PreferencesService", "ShortenerService", "RandomService",
                         "GithubService", "ZipService", "FileService", "HistoryService", "ExpiryService"}));
        // The token is a secret from here on.
        QCOMPARE(Logger::redacted("key " + token), QStringLiteral("key [redacted]"));
    }

    // Qt's raster painting hands the rows of a large fill to pooled threads and waits for them: in a
    // started program one such thread takes them, not one for every core.
    void aLargeFillAfterStartUpWakesOneHelperAtMost()
    {
        writeSettings(validSettings);
        VelmoView view = startVelmo();
        QVERIFY(view.window);
        QImage canvas(1200, 1200, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::black);
        {
            QPainter painter(&canvas);
            painter.fillRect(canvas.rect(), QColor(255, 255, 255, 100));
        }
        QCOMPARE(canvas.pixelColor(600, 600).red(), 100);
        // Qt names the threads of a pool so.
        int pooled = 0;
        const QDir tasks(QStringLiteral("/proc/self/task"));
        for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile name(tasks.filePath(task + QStringLiteral("/comm")));
            if (name.open(QIODevice::ReadOnly) && name.readAll().startsWith("Thread (pooled)"))
                ++pooled;
        }
        QVERIFY2(pooled <= 1, qPrintable(QString::number(pooled)));
    }

    // Two of Qt's defaults cost the window on every frame: the 5 ms that Qt holds a requested frame
    // to gather more events where no display clock paces it, and the depth buffer of a window
    // drawn flat. The started program turns both off, unless the environment names a value.
    void theFrameSettingsGiveWayToTheEnvironment_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("given");
        QTest::addColumn<QByteArray>("used");
        QTest::newRow("frame wait, none given")
            << QByteArray("QT_QPA_UPDATE_IDLE_TIME") << QByteArray() << QByteArray("0");
        QTest::newRow("frame wait, given")
            << QByteArray("QT_QPA_UPDATE_IDLE_TIME") << QByteArray("7") << QByteArray("7");
        QTest::newRow("depth buffer, none given")
            << QByteArray("QSG_NO_DEPTH_BUFFER") << QByteArray() << QByteArray("1");
        QTest::newRow("depth buffer, given")
            << QByteArray("QSG_NO_DEPTH_BUFFER") << QByteArray("yes") << QByteArray("yes");
    }
    void theFrameSettingsGiveWayToTheEnvironment()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, given);
        QFETCH(QByteArray, used);
        const auto restore = qScopeGuard([&variable] { qunsetenv(variable.constData()); });
        if (given.isNull())
            qunsetenv(variable.constData());
        else
            qputenv(variable.constData(), given);
        writeSettings(validSettings);
        VelmoView view = startVelmo();
        QVERIFY(view.window);
        QVERIFY(qEnvironmentVariableIsSet(variable.constData()));
        QCOMPARE(qgetenv(variable.constData()), used);
    }

    // The modules the home screen imports come with the program or with Qt's libraries: no QML
    // plugin is opened from disk before its first frame (one that is has the QML loader thread wait
    // for the UI thread, which holds the frame back).
    void theHomeScreenOpensNoQmlPluginFromDisk()
    {
        writeSettings(validSettings);
        VelmoView view = startVelmo();
        QVERIFY(view.window);
        QSignalSpy frames(view.window, &QQuickWindow::frameSwapped);
        QTRY_VERIFY(frames.count() > 0);
        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QStringList plugins;
        for (const QByteArray &line : maps.readAll().split('\n')) {
            if (line.contains("/qt6/qml/") && line.contains(".so"))
                plugins << QString::fromLocal8Bit(line.mid(line.indexOf('/')));
        }
        plugins.removeDuplicates();
        QVERIFY2(plugins.isEmpty(), qPrintable(plugins.join(QStringLiteral(", "))));
    }

    void opensTheSetupPageWhenTheSettingsCannotWork_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("file");
        QTest::addColumn<QStringList>("reasons");

        const QByteArray owner = "GITHUB_USERNAME=someone\n";
        const QByteArray repo = "GITHUB_REPO_NAME=files\n";
        const QByteArray tokenLine = "GITHUB_TOKEN=" + token + "\n";
        QTest::newRow("no file") << std::optional<QByteArray>() << QStringList({"Settings file not found"});
        QTest::newRow("empty file") << std::optional<QByteArray>("") << QStringList({"is empty"});
        QTest::newRow("no token") << std::optional(owner + repo) << QStringList({"GITHUB_TOKEN is missing"});
        QTest::newRow("no owner") << std::optional(tokenLine + repo)
                                  << QStringList({"GITHUB_USERNAME is missing"});
        QTest::newRow("no repository")
            << std::optional(tokenLine + owner) << QStringList({"GITHUB_REPO_NAME is missing"});
        // As a person writes it: the closing quote forgotten, so the # starts a comment and the
        // token would be sent as 'ghp_half.
        QTest::newRow("quote never closed")
            << std::optional("# mine\nGITHUB_TOKEN='ghp_half#rest\n" + owner + repo)
            << QStringList({"Line 2", "GITHUB_TOKEN is never closed"});
        QTest::newRow("base address no web address")
            << std::optional(tokenLine + owner + repo + "GITHUB_API_BASE_URL=api.github.com\n")
            << QStringList({"Line 4", "GITHUB_API_BASE_URL", "not a web address"});
    }

    void opensTheSetupPageWhenTheSettingsCannotWork()
    {
        QFETCH(std::optional<QByteArray>, file);
        QFETCH(QStringList, reasons);
        if (file)
            writeSettings(*file);

        VelmoView view = startVelmo();
        QVERIFY(view.window);
        QTRY_COMPARE(findItem(view.window->contentItem(), "setupLoader")->property("status").toInt(), 1);
        QVERIFY(findItem(view.window->contentItem(), "setupPage")->isVisible());
        // The home screen is not made, and so no share can start on settings that cannot work.
        QVERIFY(!findItem(view.window->contentItem(), "homePage"));
        QVERIFY(locator().constructionOrder().isEmpty());
        const QString shown =
            findItem(view.window->contentItem(), "settingsProblems")->property("text").toString();
        QVERIFY2(shown.contains(SettingsFile().path()), qPrintable(shown));
        for (const QString &reason : reasons)
            QVERIFY2(shown.contains(reason), qPrintable(shown));
        QVERIFY(!shown.contains(QStringLiteral("ghp_")));
    }

    void setsUpTheWindowAfterTheFirstFrame_data()
    {
        QTest::addColumn<platform::Os>("os");
        QTest::newRow("Windows") << platform::Os::Windows;
        QTest::newRow("macOS") << platform::Os::MacOS;
    }

    void setsUpTheWindowAfterTheFirstFrame()
    {
        QFETCH(platform::Os, os);
        platform::setOsOverride(os);
        writeSettings(validSettings);
        VelmoView view = startVelmo();
        QVERIFY(view.window);
        QSignalSpy frames(view.window, &QQuickWindow::frameSwapped);
        QCOMPARE(view.window->minimumSize(), QSize(0, 0));
        QTRY_VERIFY(frames.count() > 0);
        QTRY_COMPARE(view.window->minimumSize(), QSize(720, 512));
        QCOMPARE(view.window->size(), QSize(720, 512));
        QCOMPARE(view.window->title(), QStringLiteral("Velmo"));
        QVERIFY(view.window->isVisible());
    }

    void leavesTheWindowAloneOnLinux()
    {
        writeSettings(validSettings);
        VelmoView view = startVelmo();
        QSignalSpy frames(view.window, &QQuickWindow::frameSwapped);
        QTRY_VERIFY(frames.count() > 0);
        QTest::qWait(50);
        QCOMPARE(view.window->minimumSize(), QSize(0, 0));
        QVERIFY(view.window->isVisible());
    }

    void logsExceptionsFromEventHandlers()
    {
        ThrowingObject object;
        QEvent event(QEvent::User);
        QVERIFY(!QCoreApplication::sendEvent(&object, &event));
        QCOMPARE(m_entries.size(), 1);
        QCOMPARE(m_entries.first().level, LogLevel::Error);
        QCOMPARE(m_entries.first().message, QStringLiteral("Handler failed"));
        QCOMPARE(m_entries.first().error, QStringLiteral("Handler failed"));
    }

    void withoutADisplayTheProgramReportsAndEnds_data()
    {
        QTest::addColumn<std::optional<QByteArray>>("file");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing") << std::optional<QByteArray>() << "not found";
        QTest::newRow("empty") << std::optional<QByteArray>("") << "is empty";
        QTest::newRow("no repository")
            << std::optional<QByteArray>("GITHUB_TOKEN=" + token + "\nGITHUB_USERNAME=o\n")
            << "GITHUB_REPO_NAME is missing";
        QTest::newRow("unknown shortener")
            << std::optional<QByteArray>(validSettings + "SHORTENER=bit.ly\n")
            << "SHORTENER in the settings is \"bit.ly\", which is not a link shortener Velmo knows; use one "
               "of classic, isgd, tinyurl or none";
    }

    void withoutADisplayTheProgramReportsAndEnds()
    {
#ifdef Q_OS_WIN
        QSKIP("Windows always has a display: there the program opens its setup page");
#endif
        QFETCH(std::optional<QByteArray>, file);
        QFETCH(QString, expected);
        QTemporaryDir config;
        const QString path = QDir(config.path()).filePath("Velmo/.env");
        if (file) {
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile settings(path);
            QVERIFY(settings.open(QIODevice::WriteOnly));
            settings.write(*file);
        }
        // A terminal on a machine without a graphical session: no platform, no display, no test run.
        QProcessEnvironment env = headlessEnvironment(config.path());
        env.remove("QT_QPA_PLATFORM");
        env.remove("QT_QUICK_BACKEND");
        QProcess velmo;
        velmo.setProcessEnvironment(env);
        velmo.start(QStringLiteral(VELMO_BINARY_DIR "/velmo"));
        QVERIFY(velmo.waitForFinished(30000));
        const QString errors = QString::fromUtf8(velmo.readAllStandardError());
        QCOMPARE(velmo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(velmo.exitCode(), 1);
        QVERIFY2(errors.contains(path) && errors.contains(expected), qPrintable(errors));
        QVERIFY(!errors.contains(token));
    }

    void withADisplayTheProgramReportsAndOpensTheSetupPage()
    {
        QTemporaryDir config;
        QProcess velmo;
        velmo.setProcessEnvironment(headlessEnvironment(config.path()));
        velmo.start(QStringLiteral(VELMO_BINARY_DIR "/velmo"));
        QVERIFY(velmo.waitForStarted());
        // It stays up, on the setup page, until it is told to go.
        QVERIFY(!velmo.waitForFinished(3000));
        velmo.kill();
        velmo.waitForFinished();
        const QString errors = QString::fromUtf8(velmo.readAllStandardError());
        const QString path = QDir::toNativeSeparators(QDir(childSettingsFolder(config)).filePath(".env"));
        QVERIFY2(errors.contains(path) && errors.contains("not found"), qPrintable(errors));
    }

    void theProgramSharesTheFilesItIsGiven()
    {
        StandInServer server;
        server.setToken(QString::fromLatin1(token));
        server.addRepository(QStringLiteral("someone"), QStringLiteral("files"));
        QVERIFY(server.start());
        QTemporaryDir config;
        QVERIFY(writeSettingsForStandIn(config, server));

        // As a file manager hands them over: a path relative to the working folder, and a file
        // address.
        QTemporaryDir work;
        QVERIFY(QDir(work.path()).mkpath("sub"));
        const QString first = QDir(work.path()).filePath("notes.txt");
        const QString second = QDir(work.path()).filePath("sub/photo one.bin");
        for (const auto &[path, bytes] :
             {std::pair{first, QByteArray("some notes\n")}, std::pair{second, QByteArray(70000, '\x7f')}}) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        QProcess velmo;
        velmo.setProcessEnvironment(headlessEnvironment(config.path()));
        velmo.setWorkingDirectory(work.path());
        velmo.start(QStringLiteral(VELMO_BINARY_DIR "/velmo"),
                    {QStringLiteral("notes.txt"), QUrl::fromLocalFile(second).toString()});
        QVERIFY(velmo.waitForStarted());
        const auto stop = qScopeGuard([&velmo] {
            velmo.kill();
            velmo.waitForFinished();
        });
        QTRY_COMPARE_WITH_TIMEOUT(server.storedPaths().size(), 1, 30000);

        const QStringList stored = server.storedPaths().first().split(u'/');
        QVERIFY2(stored.last().startsWith(QStringLiteral("notes_txt_")), qPrintable(stored.last()));
        QTemporaryDir received;
        QFile archive(received.filePath(QStringLiteral("shared.zip")));
        QVERIFY(archive.open(QIODevice::WriteOnly));
        archive.write(
            server.storedFile(stored[0], stored[1], stored.mid(2).join(u'/')).value_or(QByteArray()));
        archive.close();
        QCOMPARE(
            ArchiveReaders::checkWithUnzip(archive.fileName(), ArchiveReaders::entriesOf({first, second})),
            QStringList());
    }

    // Velmo has no options, and Qt takes none from its command line: every argument is a file to
    // share, those that look like Qt's options too, but a first "--", which ends the options.
    void everyArgumentIsAFileToShare()
    {
        StandInServer server;
        server.setToken(QString::fromLatin1(token));
        server.addRepository(QStringLiteral("someone"), QStringLiteral("files"));
        QVERIFY(server.start());
        QTemporaryDir config;
        QVERIFY(writeSettingsForStandIn(config, server));

        QTemporaryDir work;
        const QStringList names{"-style", "-platform", "-geometry", "-reverse", "-x", "--", "notes:1.txt"};
        QStringList paths;
        QStringList arguments{"-style", "-platform", "-geometry", "-reverse",
                              "--",     "-x",        "--",        "notes:1.txt"};
        for (const QString &name : names) {
            // A name this platform refuses (":" on Windows) is no file anyone there has to share.
            if (testing::platformRefusesFileName(name)) {
                arguments.removeAll(name);
                continue;
            }
            QFile file(QDir(work.path()).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("the file " + name.toUtf8() + '\n');
            paths << file.fileName();
        }
        QProcess velmo;
        velmo.setProcessEnvironment(headlessEnvironment(config.path()));
        velmo.setWorkingDirectory(work.path());
        velmo.start(QStringLiteral(VELMO_BINARY_DIR "/velmo"), arguments);
        QVERIFY(velmo.waitForStarted());
        const auto stop = qScopeGuard([&velmo] {
            velmo.kill();
            velmo.waitForFinished();
        });
        QTRY_COMPARE_WITH_TIMEOUT(server.storedPaths().size(), 1, 30000);

        const QStringList stored = server.storedPaths().first().split(u'/');
        QVERIFY2(stored.last().startsWith(QStringLiteral("-style_")), qPrintable(stored.last()));
        QTemporaryDir received;
        QFile archive(received.filePath(QStringLiteral("shared.zip")));
        QVERIFY(archive.open(QIODevice::WriteOnly));
        archive.write(
            server.storedFile(stored[0], stored[1], stored.mid(2).join(u'/')).value_or(QByteArray()));
        archive.close();
        QCOMPARE(ArchiveReaders::checkWithUnzip(archive.fileName(), ArchiveReaders::entriesOf(paths)),
                 QStringList());
    }

    void programRunsWithSettings()
    {
        QTemporaryDir config;
        QVERIFY(QDir().mkpath(childSettingsFolder(config)));
        QFile file(QDir(childSettingsFolder(config)).filePath(".env"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(validSettings);
        file.close();
#ifdef Q_OS_WIN
        // A program with a window writes its log to the debugger's output, and the daily log file.
        const QString dailyLog = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                                     .filePath(QDate::currentDate().toString(u"'logs/'yyyy-MM-dd'.txt'"));
        QFile::remove(dailyLog);
#endif
        QProcess velmo;
        velmo.setProcessEnvironment(headlessEnvironment(config.path()));
        velmo.start(QStringLiteral(VELMO_BINARY_DIR "/velmo"));
        QVERIFY(velmo.waitForStarted());
        // It stays up until it is told to go.
        QVERIFY(!velmo.waitForFinished(2000));
        QCOMPARE(velmo.state(), QProcess::Running);
        velmo.kill();
        velmo.waitForFinished();
        QByteArray output = velmo.readAllStandardError() + velmo.readAllStandardOutput();
#ifdef Q_OS_WIN
        QFile log(dailyLog);
        QVERIFY2(log.open(QIODevice::ReadOnly), qPrintable(dailyLog));
        output += log.readAll();
#endif
        QCOMPARE(output.count("Locator setup in "), 1);
        QVERIFY(!output.contains(token));
    }
};

int main(int argc, char **argv)
{
    platform::selectHeadlessDisplay();
    VelmoApplication app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
