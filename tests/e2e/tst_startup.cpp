// SPDX-License-Identifier: MIT
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "platform/dotenv.h"
#include "platform/errors.h"
#include "platform/os.h"
#include "services/locator.h"
#include "services/logger.h"
#include "support/process_state.h"
#include "support/qml_warnings.h"
#include "ui/app/startup.h"
#include "ui/app/velmo_application.h"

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

    static QString settingsFolder()
    {
        return QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("Velmo");
    }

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

    static QProcessEnvironment headlessEnvironment(const QString &configHome)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("QT_QPA_PLATFORM");
        env.remove("QT_QUICK_BACKEND");
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        // Its mere presence selects the headless mode.
        env.insert("VELMO_TEST_RUN", QString());
        env.insert("XDG_CONFIG_HOME", configHome);
        return env;
    }

private slots:
    void initTestCase() { QVERIFY(!qEnvironmentVariable("XDG_CONFIG_HOME").isEmpty()); }

    void init()
    {
        testing::failOnQmlWarnings();
        QFile::remove(QDir(settingsFolder()).filePath(".env"));
        testing::startFromFreshProcessState(m_entries);
    }

    void cleanup() { testing::resetProcessState(); }

    void testRunVariableCountsByPresence()
    {
        const QByteArray previous = qgetenv("QT_QPA_PLATFORM");
        qputenv("VELMO_TEST_RUN", "");
        qunsetenv("QT_QPA_PLATFORM");
        QVERIFY(isTestRun());
        selectTestModeFromEnvironment();
        QCOMPARE(qgetenv("QT_QPA_PLATFORM"), QByteArray("offscreen"));
        QCOMPARE(qgetenv("QT_QUICK_BACKEND"), QByteArray("software"));
        qunsetenv("VELMO_TEST_RUN");
        QVERIFY(!isTestRun());
        qputenv("VELMO_TEST_RUN", "1");
        qputenv("QT_QPA_PLATFORM", previous);
    }

    void startsWithValidSettings()
    {
        writeSettings(validSettings);
        VelmoView view = startVelmo();
        QVERIFY(view.window);
        QCOMPARE(view.window->color(), QColor(0x7d, 0x5d, 0xec));
        QCOMPARE(dotenv().value("GITHUB_USERNAME"), QStringLiteral("someone"));
        QCOMPARE(locator().registeredNames().size(), 7);
        QTRY_VERIFY(view.window->isExposed());
        QTest::qWait(100);
        QCOMPARE(timingLines(), 1);
        // Start-up itself builds nothing: every service comes into being when the screen first asks,
        // the screen's own services first, then the share flow with what it pulls in (each records
        // itself once its constructor has finished, so dependencies come before their users).
        QCOMPARE(locator().constructionOrder(),
                 QStringList({"ToastService", "PreferencesService", "ShortenerService", "RandomService",
                              "GithubService", "ZipService", "FileService"}));
        // The token is a secret from here on.
        QCOMPARE(Logger::redacted("key " + token), QStringLiteral("key [redacted]"));
    }

    void stopsWithoutSettings_data()
    {
        QTest::addColumn<bool>("present");
        QTest::newRow("missing") << false;
        QTest::newRow("empty") << true;
    }

    void stopsWithoutSettings()
    {
        QFETCH(bool, present);
        if (present)
            writeSettings(QByteArray());
        const qsizetype windowsBefore = QGuiApplication::allWindows().size();
        try {
            VelmoView view = startVelmo();
            QFAIL("start-up went on without settings");
        } catch (const NotFoundError &error) {
            QVERIFY(!present);
            QVERIFY2(error.message().contains(settingsFilePath()), qPrintable(error.message()));
        } catch (const EmptyFileError &) {
            QVERIFY(present);
        }
        QCOMPARE(QGuiApplication::allWindows().size(), windowsBefore);
        QVERIFY(locator().registeredNames().isEmpty());
        QVERIFY(m_entries.isEmpty());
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

    void programReportsSettingsItCannotStartWith_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("expected");
        QTest::newRow("missing") << false << QByteArray() << "not found";
        QTest::newRow("empty") << true << QByteArray() << "is empty";
        QTest::newRow("unknown shortener") << true << validSettings + "SHORTENER=bit.ly\n"
                                           << "SHORTENER in the settings is \"bit.ly\", which is not a link "
                                              "shortener Velmo knows; use one of "
                                              "classic, isgd, tinyurl or none";
    }

    void programReportsSettingsItCannotStartWith()
    {
        QFETCH(bool, present);
        QFETCH(QByteArray, contents);
        QFETCH(QString, expected);
        QTemporaryDir config;
        const QString path = QDir(config.path()).filePath("Velmo/.env");
        if (present) {
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(contents);
        }
        QProcess velmo;
        velmo.setProcessEnvironment(headlessEnvironment(config.path()));
        velmo.start(QStringLiteral(VELMO_BINARY_DIR "/velmo"));
        QVERIFY(velmo.waitForFinished(30000));
        const QString errors = QString::fromUtf8(velmo.readAllStandardError());
        QCOMPARE(velmo.exitStatus(), QProcess::NormalExit);
        QVERIFY(velmo.exitCode() != 0);
        QVERIFY2(errors.contains(path) && errors.contains(expected), qPrintable(errors));
        QVERIFY(!errors.contains(token));
    }

    void programRunsWithSettings()
    {
        QTemporaryDir config;
        QVERIFY(QDir().mkpath(QDir(config.path()).filePath("Velmo")));
        QFile file(QDir(config.path()).filePath("Velmo/.env"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(validSettings);
        file.close();
        QProcess velmo;
        velmo.setProcessEnvironment(headlessEnvironment(config.path()));
        velmo.start(QStringLiteral(VELMO_BINARY_DIR "/velmo"));
        QVERIFY(velmo.waitForStarted());
        // It stays up until it is told to go.
        QVERIFY(!velmo.waitForFinished(2000));
        QCOMPARE(velmo.state(), QProcess::Running);
        velmo.kill();
        velmo.waitForFinished();
        const QByteArray output = velmo.readAllStandardError() + velmo.readAllStandardOutput();
        QCOMPARE(output.count("Locator setup in "), 1);
        QVERIFY(!output.contains(token));
    }
};

int main(int argc, char **argv)
{
    selectTestModeFromEnvironment();
    VelmoApplication app(argc, argv);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
