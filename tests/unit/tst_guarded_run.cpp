// SPDX-License-Identifier: MIT
#include <QTest>
#include <QTimer>

#include <QCoroTimer>

#include "errors/errors.h"
#include "platform/os.h"
#include "providers/guarded_run.h"
#include "services/logger.h"
#include "support/process_state.h"

using namespace std::chrono_literals;

namespace {

QCoro::Task<void> failAfterAWait(QString message)
{
    co_await QCoro::sleepFor(1ms);
    throw VelmoError(message);
}

QCoro::Task<void> failAtOnce()
{
    throw std::runtime_error("refused at once");
    co_return;
}

QCoro::Task<void> failWithSomethingOdd()
{
    co_await QCoro::sleepFor(1ms);
    throw 42;
}

QCoro::Task<void> succeed(bool *done)
{
    co_await QCoro::sleepFor(1ms);
    *done = true;
}

} // namespace

//! The guarded run: every failure of a task started from the UI ends in one error-level log entry.
class TestGuardedRun final : public QObject
{
    Q_OBJECT

private:
    QList<DeveloperLogEntry> m_entries;

private slots:
    void init()
    {
        platform::setOsOverride(platform::Os::Linux);
        Logger::reset();
        m_entries.clear();
        Logger::setDeveloperLogSink([this](const DeveloperLogEntry &entry) { m_entries << entry; });
    }

    void cleanup() { testing::resetProcessState(); }

    void logsAFailedTaskOnce()
    {
        QStringList reasons;
        startGuarded(failAfterAWait(QStringLiteral("Upload failed")),
                     [&](const QString &reason) { reasons << reason; });
        QVERIFY(m_entries.isEmpty());
        QTRY_COMPARE(m_entries.size(), 1);
        QTest::qWait(20);
        QCOMPARE(m_entries.size(), 1);
        const DeveloperLogEntry &entry = m_entries.first();
        QCOMPARE(entry.level, LogLevel::Error);
        QCOMPARE(entry.message, QStringLiteral("Upload failed"));
        QCOMPARE(entry.error, QStringLiteral("Upload failed"));
        QVERIFY(entry.stackTrace.has_value());
        QCOMPARE(entry.severity, 2000);
        QCOMPARE(reasons, QStringList{QStringLiteral("Upload failed")});
    }

    void keepsTheStackOfAVelmoError()
    {
        try {
            throw VelmoError(QStringLiteral("thrown here"));
        } catch (const VelmoError &error) {
            handleUncaughtError(std::current_exception());
            QCOMPARE(m_entries.size(), 1);
            QCOMPARE(m_entries.first().stackTrace, error.stackTrace());
        }
    }

    // The stack is the one the error was raised on, innermost first, one numbered frame a line, and
    // names the library functions it passed: here Qt's event delivery, which ran the timer's
    // function that raised it.
    void anErrorCarriesTheStackItWasRaisedOn()
    {
        QString stack;
        QTimer::singleShot(0, this, [&stack] {
            try {
                throw VelmoError(QStringLiteral("raised in an event"));
            } catch (const VelmoError &error) {
                stack = error.stackTrace();
            }
        });
        QTRY_VERIFY(!stack.isEmpty());
        const QStringList frames = stack.split(u'\n');
        QVERIFY2(frames.size() >= 3, qPrintable(stack));
        for (qsizetype i = 0; i < frames.size(); ++i)
            QVERIFY2(frames[i].startsWith(QStringLiteral("#%1 ").arg(i)), qPrintable(stack));
        QVERIFY2(frames.first().contains(QStringLiteral("tst_guarded_run")), qPrintable(stack));
        QVERIFY2(stack.contains(QStringLiteral("QCoreApplication")), qPrintable(stack));
    }

    void logsEveryKindOfFailure_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("thrown before the first wait") << 0 << "refused at once";
        QTest::newRow("not an exception class") << 1 << "Unknown error";
    }

    void logsEveryKindOfFailure()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        startGuarded(kind == 0 ? failAtOnce() : failWithSomethingOdd());
        QTRY_COMPARE(m_entries.size(), 1);
        QCOMPARE(m_entries.first().level, LogLevel::Error);
        QCOMPARE(m_entries.first().message, text);
        QCOMPARE(m_entries.first().error, text);
    }

    void logsNothingForASuccessfulTask()
    {
        bool done = false;
        bool failed = false;
        startGuarded(succeed(&done), [&](const QString &) { failed = true; });
        QTRY_VERIFY(done);
        QTest::qWait(10);
        QVERIFY(!failed);
        QVERIFY(m_entries.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestGuardedRun)
#include "tst_guarded_run.moc"
