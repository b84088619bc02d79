// SPDX-License-Identifier: MIT
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "errors/errors.h"
#include "platform/os.h"
#include "services/logger.h"
#include "support/held_scheduler.h"
#include "support/process_state.h"

using namespace std::chrono_literals;

namespace {

const QString hyphens(75, u'-');

QByteArray readFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QtMessageHandler previousHandler = nullptr;
QList<std::pair<QtMsgType, QString>> qtMessages;

void collectVelmoMessages(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (QByteArray(context.category) == "velmo")
        qtMessages << std::pair{type, message};
}

} // namespace

//! The logger: developer log entries, the daily file on Windows with its one-second delay, and
//! the secrets that never leave it.
class TestLogger final : public QObject
{
    Q_OBJECT

private:
    QDateTime m_now;
    testing::HeldScheduler m_scheduler;
    std::unique_ptr<QTemporaryDir> m_temp;
    std::unique_ptr<QTemporaryDir> m_downloads;
    std::optional<QString> m_temporaryDirectory;
    std::optional<QString> m_downloadsDirectory;
    QList<DeveloperLogEntry> m_entries;

    // The logger with a fixed clock, the manual scheduler and directories of this test.
    void resetLogger()
    {
        LoggerSeams seams;
        seams.now = [this] {
            return m_now;
        };
        seams.schedule = m_scheduler.seam();
        seams.temporaryDirectory = [this] {
            return m_temporaryDirectory;
        };
        seams.downloadsDirectory = [this] {
            return m_downloadsDirectory;
        };
        Logger::reset(seams);
        Logger::setDeveloperLogSink([this](const DeveloperLogEntry &entry) { m_entries << entry; });
    }

    QString dayFile() const
    {
        return QDir(*m_temporaryDirectory).filePath(QStringLiteral("logs/2024-03-07.txt"));
    }

    // Creates the logger and lets its folder search open the file.
    bool openLogFile()
    {
        LogOutputPrinter *printer = logger().outputPrinter();
        return QTest::qWaitFor([printer] { return printer->logFilePath().has_value(); }, 2000);
    }

private slots:
    void init()
    {
        m_now = QDateTime(QDate(2024, 3, 7), QTime(14, 3, 7, 453));
        m_scheduler.clear();
        m_entries.clear();
        m_temp = std::make_unique<QTemporaryDir>();
        m_downloads = std::make_unique<QTemporaryDir>();
        m_temporaryDirectory = m_temp->path();
        m_downloadsDirectory = m_downloads->path();
        platform::setOsOverride(platform::Os::Windows);
        resetLogger();
    }

    void cleanup() { testing::resetProcessState(); }

    void writesRecordsOneSecondAfterTheCall()
    {
        QVERIFY(openLogFile());
        QCOMPARE(logger().outputPrinter()->logFilePath(), dayFile());

        logger().debug(QStringLiteral("Started Zipping Files"));
        m_now = m_now.addMSecs(1);
        logger().error(QStringLiteral("Post Request Failed."), QStringLiteral("connection refused"),
                       QStringLiteral("#0 first\n#1 second"));

        QCOMPARE(m_scheduler.pending().size(), 2u);
        QCOMPARE(m_scheduler.pending().at(0).delay, 1000ms);
        QCOMPARE(m_scheduler.pending().at(1).delay, 1000ms);
        QCOMPARE(readFile(dayFile()), QByteArray());

        m_scheduler.runAll();
        const QString expected = hyphens +
                                 "\n"
                                 "LEVEL : Level.debug\n"
                                 "MESSAGE : 14:03:07.45 :: Started Zipping Files\n"
                                 "ERROR : null\n"
                                 "STACKTRACE : null\n" +
                                 hyphens +
                                 "\n"
                                 "LEVEL : Level.error\n"
                                 "MESSAGE : 14:03:07.45 :: Post Request Failed.\n"
                                 "ERROR : connection refused\n"
                                 "STACKTRACE : #0 first\n#1 second\n";
        QCOMPARE(readFile(dayFile()), expected.toUtf8());
    }

    void dropsRecordsDueBeforeTheFileIsOpen()
    {
        logger().debug(QStringLiteral("too early"));
        QVERIFY(!logger().outputPrinter()->logFilePath());
        m_scheduler.runAll();

        QVERIFY(openLogFile());
        m_scheduler.runAll();
        logger().debug(QStringLiteral("in time"));
        m_scheduler.runAll();

        const QByteArray written = readFile(dayFile());
        QVERIFY(!written.contains("too early"));
        QCOMPARE(written.count(QByteArray(75, '-')), 1);
        QVERIFY(written.contains("MESSAGE : 14:03:07.45 :: in time\n"));
    }

    void appendsToTheFileOfTheDay()
    {
        QVERIFY(QDir(*m_temporaryDirectory).mkdir(QStringLiteral("logs")));
        {
            QFile earlier(dayFile());
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("an earlier run\n");
        }
        QVERIFY(openLogFile());
        // A run that goes on past midnight keeps the file of the day it started.
        m_now = QDateTime(QDate(2024, 3, 8), QTime(0, 0, 1, 0));
        logger().debug(QStringLiteral("after midnight"));
        m_scheduler.runAll();
        const QByteArray written = readFile(dayFile());
        QVERIFY(written.startsWith("an earlier run\n" + QByteArray(75, '-') + '\n'));
        QVERIFY(written.contains("MESSAGE : 00:00:01.00 :: after midnight\n"));
    }

    void findsTheLogFolder_data()
    {
        QTest::addColumn<bool>("temporaryExists");
        QTest::addColumn<bool>("downloadsKnown");
        QTest::addColumn<QString>("expectedFolder");
        QTest::newRow("temporary directory") << true << true << "temp";
        QTest::newRow("downloads when the temporary directory is missing") << false << true << "downloads";
        QTest::newRow("working directory when neither") << false << false << "working";
    }

    void findsTheLogFolder()
    {
        QFETCH(bool, temporaryExists);
        QFETCH(bool, downloadsKnown);
        QFETCH(QString, expectedFolder);
        const QString missing = QDir(m_temp->path()).filePath(QStringLiteral("missing"));
        if (!temporaryExists)
            m_temporaryDirectory = missing;
        if (!downloadsKnown)
            m_downloadsDirectory.reset();
        QTemporaryDir working;
        const QString previousDirectory = QDir::currentPath();
        QDir::setCurrent(working.path());
        const QString base = expectedFolder == "temp"        ? m_temp->path()
                             : expectedFolder == "downloads" ? m_downloads->path()
                                                             : working.path();

        const bool opened = openLogFile();
        const std::optional<QString> path = logger().outputPrinter()->logFilePath();
        const QString absolutePath = path ? QFileInfo(*path).absoluteFilePath() : QString();
        QDir::setCurrent(previousDirectory);
        QVERIFY(opened);
        QCOMPARE(absolutePath, QDir(base).filePath(QStringLiteral("logs/2024-03-07.txt")));

        // The temporary directory is announced on the developer log, with no source name.
        const QString announced = temporaryExists ? m_temp->path() : missing;
        QVERIFY(std::any_of(m_entries.cbegin(), m_entries.cend(), [&](const DeveloperLogEntry &entry) {
            return entry.message == announced && entry.sourceName.isEmpty() && entry.severity == 0;
        }));
    }

    void goesOnWithoutAFileWhenTheOpenFails()
    {
        // "logs" is taken by a plain file, so the folder cannot be made nor the file opened.
        QFile blocker(QDir(*m_temporaryDirectory).filePath(QStringLiteral("logs")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        (void)logger();
        QTRY_VERIFY(std::any_of(m_entries.cbegin(), m_entries.cend(),
                                [](const DeveloperLogEntry &entry) { return entry.severity == 900; }));
        QVERIFY(!logger().outputPrinter()->logFilePath());
        logger().debug(QStringLiteral("still logging"));
        m_scheduler.runAll();
        QCOMPARE(m_entries.last().message, QStringLiteral("still logging"));
    }

    void keepsNoFileElsewhere_data()
    {
        QTest::addColumn<platform::Os>("os");
        QTest::newRow("Linux") << platform::Os::Linux;
        QTest::newRow("macOS") << platform::Os::MacOS;
    }

    void keepsNoFileElsewhere()
    {
        QFETCH(platform::Os, os);
        platform::setOsOverride(os);
        logger().debug(QStringLiteral("Started Zipping Files"));
        QTest::qWait(50);
        m_scheduler.runAll();
        QVERIFY(!logger().outputPrinter()->logFolderPath());
        QVERIFY(!QDir(*m_temporaryDirectory).exists(QStringLiteral("logs")));
        QCOMPARE(m_entries.size(), 1);
        QCOMPARE(m_entries.first().message, QStringLiteral("Started Zipping Files"));
    }

    void sendsDeveloperLogEntries_data()
    {
        QTest::addColumn<LogLevel>("level");
        QTest::addColumn<std::optional<QString>>("error");
        QTest::addColumn<std::optional<QString>>("stackTrace");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sourceName");
        QTest::addColumn<int>("severity");
        const std::optional<QString> none;
        const std::optional<QString> error = QStringLiteral("Bad state");
        const std::optional<QString> stack = QStringLiteral("#0 main");
        QTest::newRow("debug is uncoloured") << LogLevel::Debug << none << none << "boom"
                                             << "14:03:07.453 :: D" << 0;
        QTest::newRow("error with stack trace")
            << LogLevel::Error << error << stack << "\x1b[38;5;196mboom \nBad state\x1b[0m"
            << "14:03:07.453 :: E" << 2000;
        QTest::newRow("error without error text")
            << LogLevel::Error << none << stack << "\x1b[38;5;196mboom \nnull\x1b[0m"
            << "14:03:07.453 :: E" << 2000;
        QTest::newRow("error without stack trace")
            << LogLevel::Error << error << none << "\x1b[38;5;196mboom\x1b[0m"
            << "14:03:07.453 :: E" << 0;
        QTest::newRow("verbose") << LogLevel::Verbose << none << none << "\x1b[38;5;244mboom\x1b[0m"
                                 << "14:03:07.453 :: V" << 0;
        QTest::newRow("info") << LogLevel::Info << none << none << "\x1b[38;5;12mboom\x1b[0m"
                              << "14:03:07.453 :: I" << 0;
        QTest::newRow("warning") << LogLevel::Warning << none << none << "\x1b[38;5;208mboom\x1b[0m"
                                 << "14:03:07.453 :: W" << 0;
        QTest::newRow("wtf") << LogLevel::Wtf << none << none << "\x1b[38;5;199mboom\x1b[0m"
                             << "14:03:07.453 :: WTF" << 0;
    }

    void sendsDeveloperLogEntries()
    {
        QFETCH(LogLevel, level);
        QFETCH(std::optional<QString>, error);
        QFETCH(std::optional<QString>, stackTrace);
        QFETCH(QString, text);
        QFETCH(QString, sourceName);
        QFETCH(int, severity);
        platform::setOsOverride(platform::Os::Linux);
        logger().log(level, QStringLiteral("boom"), error, stackTrace);
        QCOMPARE(m_entries.size(), 1);
        const DeveloperLogEntry &entry = m_entries.first();
        QCOMPARE(entry.level, level);
        QCOMPARE(entry.message, QStringLiteral("boom"));
        QCOMPARE(entry.error, error);
        QCOMPARE(entry.text, text);
        QCOMPARE(entry.sourceName, sourceName);
        QCOMPARE(entry.severity, severity);
        QCOMPARE(entry.stackTrace, severity == 2000 ? stackTrace : std::nullopt);
    }

    void refusesLevelNothing()
    {
        QVERIFY_THROWS_EXCEPTION(ArgumentError, logger().log(LogLevel::Nothing, QStringLiteral("never")));
        QVERIFY(m_entries.isEmpty());
    }

    void reachesQtMessageLog()
    {
        platform::setOsOverride(platform::Os::Linux);
        Logger::setDeveloperLogSink({});
        qtMessages.clear();
        previousHandler = qInstallMessageHandler(collectVelmoMessages);
        logger().debug(QStringLiteral("Started Zipping Files"));
        logger().error(QStringLiteral("boom"), QStringLiteral("Bad state"), QStringLiteral("#0 main"));
        qInstallMessageHandler(previousHandler);

        QCOMPARE(qtMessages.size(), 2);
        QCOMPARE(qtMessages.at(0).first, QtDebugMsg);
        QCOMPARE(qtMessages.at(0).second, QStringLiteral("[14:03:07.453 :: D] Started Zipping Files"));
        QCOMPARE(qtMessages.at(1).first, QtCriticalMsg);
        QCOMPARE(qtMessages.at(1).second,
                 QStringLiteral("[14:03:07.453 :: E] \x1b[38;5;196mboom \nBad state\x1b[0m\n#0 main"));
    }

    void redactsSecretsAndTokenParameters()
    {
        const QString token = QStringLiteral("ghp_0123456789abcdef");
        Logger::addSecret(token);
        QVERIFY(openLogFile());
        logger().error(QStringLiteral("Request : https://example.test/a?token=abc123&b=1 with ") + token,
                       QStringLiteral("Authorization: token ") + token,
                       QStringLiteral("#0 upload(") + token + QStringLiteral(")"));
        logger().debug(QStringLiteral("GET https://example.test/?TOKEN=xyz#top"));
        m_scheduler.runAll();

        const DeveloperLogEntry &entry = m_entries.at(m_entries.size() - 2);
        QCOMPARE(entry.message,
                 QStringLiteral("Request : https://example.test/a?token=[redacted]&b=1 with [redacted]"));
        QCOMPARE(entry.error, QStringLiteral("Authorization: token [redacted]"));
        QCOMPARE(entry.stackTrace, QStringLiteral("#0 upload([redacted])"));
        QVERIFY(!entry.text.contains(token));
        QCOMPARE(m_entries.last().message, QStringLiteral("GET https://example.test/?TOKEN=[redacted]#top"));

        const QByteArray written = readFile(dayFile());
        QVERIFY(!written.contains(token.toUtf8()));
        QVERIFY(!written.contains("abc123"));
        QVERIFY(!written.contains("xyz"));
        QVERIFY(written.contains("ERROR : Authorization: token [redacted]\n"));
    }

    void redactsOnlyWholeSecrets_data()
    {
        QTest::addColumn<QString>("secret");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("redacted");

        QTest::newRow("inside a longer word") << "tok"
                                              << "Paste the token: tok."
                                              << "Paste the token: [redacted].";
        QTest::newRow("at the start of a word") << "ghp_abc12345"
                                                << "ghp_abc12345x"
                                                << "ghp_abc12345x";
        QTest::newRow("at the end of a word") << "ghp_abc12345"
                                              << "xghp_abc12345"
                                              << "xghp_abc12345";
        QTest::newRow("between punctuation") << "ghp_abc12345"
                                             << "\"ghp_abc12345\",(ghp_abc12345)=ghp_abc12345&"
                                             << "\"[redacted]\",([redacted])=[redacted]&";
        QTest::newRow("at both ends") << "ghp_abc12345"
                                      << "ghp_abc12345 and ghp_abc12345"
                                      << "[redacted] and [redacted]";
        QTest::newRow("after a percent-escape") << "ghp_abc12345"
                                                << "q=Bearer%20ghp_abc12345%26x"
                                                << "q=Bearer%20[redacted]%26x";
        QTest::newRow("a secret that begins with punctuation") << "-x_secret"
                                                               << "a-x_secret"
                                                               << "a[redacted]";
    }

    void redactsOnlyWholeSecrets()
    {
        QFETCH(QString, secret);
        QFETCH(QString, text);
        QFETCH(QString, redacted);
        Logger::addSecret(secret);
        QCOMPARE(Logger::redacted(text), redacted);
    }

    void resetForgetsSecrets()
    {
        Logger::addSecret(QStringLiteral("s3cret"));
        QCOMPARE(Logger::redacted(QStringLiteral("a s3cret")), QStringLiteral("a [redacted]"));
        Logger::reset();
        QCOMPARE(Logger::redacted(QStringLiteral("a s3cret")), QStringLiteral("a s3cret"));
    }
};

QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
