// SPDX-License-Identifier: MIT
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include "platform/transfer_control.h"

using namespace std::chrono_literals;

namespace {

//! A clock the test moves, and the timer's tasks held until the test runs them.
struct ManualTime
{
    std::chrono::milliseconds now{1000};
    QList<QPair<std::chrono::milliseconds, std::function<void()>>> held;

    TransferControl::Timing timing()
    {
        TransferControl::Timing timing;
        timing.clock = [this] {
            return now;
        };
        timing.schedule = [this](std::chrono::milliseconds delay, std::function<void()> task) {
            held.append({delay, std::move(task)});
        };
        return timing;
    }
    void runHeld()
    {
        const auto due = std::exchange(held, {});
        for (const auto &[delay, task] : due)
            task();
    }
};

using Reports = QList<QPair<qint64, qint64>>;

Reports reportsOf(const QSignalSpy &spy)
{
    Reports reports;
    for (const QList<QVariant> &arguments : spy)
        reports.append({arguments.at(0).toLongLong(), arguments.at(1).toLongLong()});
    return reports;
}

} // namespace

//! Progress from any thread reaches the screen's thread at most once per interval and never loses
//! the last report; a cancel reaches the work once, from any thread.
class TestTransferControl final : public QObject
{
    Q_OBJECT

private slots:
    void foldsQuickReportsAndDeliversTheNewestAtMostOncePerInterval()
    {
        ManualTime time;
        TransferControl control(time.timing());
        QSignalSpy progressed(&control, &TransferControl::progressed);

        // A first report arrives with the next turn of the event loop.
        control.reportProgress(10, 100);
        QVERIFY(progressed.isEmpty());
        QTRY_COMPARE(progressed.size(), 1);

        // Within the interval the next ones wait for the rest of it, folded into one.
        time.now += 20ms;
        control.reportProgress(20, 100);
        control.reportProgress(30, 100);
        QTRY_COMPARE(time.held.size(), 1);
        QCOMPARE(time.held.first().first, 30ms);
        QCOMPARE(progressed.size(), 1);
        control.reportProgress(40, 100);
        QTest::qWait(20);
        QCOMPARE(time.held.size(), 1);

        // A timer that fires early delivers nothing and waits again for what is left.
        time.now += 10ms;
        time.runHeld();
        QCOMPARE(progressed.size(), 1);
        QCOMPARE(time.held.size(), 1);
        QCOMPARE(time.held.first().first, 20ms);

        time.now += 20ms;
        time.runHeld();
        QCOMPARE(reportsOf(progressed), (Reports{{10, 100}, {40, 100}}));

        // After a quiet interval a report goes at once again, and so does the last one.
        time.now += 500ms;
        control.reportProgress(100, 100);
        QTRY_COMPARE(progressed.size(), 3);
        QVERIFY(time.held.isEmpty());
        QCOMPARE(reportsOf(progressed).last(), (QPair<qint64, qint64>(100, 100)));
    }

    void deliversReportsOfAWorkerOnItsOwnThread()
    {
        TransferControl control;
        QList<Qt::HANDLE> threads;
        Reports reports;
        connect(&control, &TransferControl::progressed, &control, [&](qint64 sent, qint64 total) {
            threads << QThread::currentThreadId();
            reports.append({sent, total});
        });

        std::unique_ptr<QThread> worker(QThread::create([&control] {
            for (qint64 sent = 0; sent <= 1000; ++sent)
                control.reportProgress(sent, 1000);
        }));
        worker->start();
        QVERIFY(worker->wait(10000));
        QTRY_VERIFY(!reports.isEmpty() && reports.last().first == 1000);
        for (const Qt::HANDLE thread : threads)
            QCOMPARE(thread, QThread::currentThreadId());
        for (qsizetype i = 1; i < reports.size(); ++i)
            QVERIFY(reports[i].first >= reports[i - 1].first);
    }

    void cancelsOnceFromAnyThread()
    {
        TransferControl control;
        QSignalSpy requested(&control, &TransferControl::cancelRequested);
        control.throwIfCancelled();

        std::unique_ptr<QThread> worker(QThread::create([&control] {
            control.cancel();
            control.cancel();
        }));
        worker->start();
        QVERIFY(worker->wait(10000));
        control.cancel();
        QVERIFY(control.isCancelled());
        QCOMPARE(requested.size(), 1);
        QVERIFY_THROWS_EXCEPTION(CancelledError, control.throwIfCancelled());
    }
};

QTEST_GUILESS_MAIN(TestTransferControl)
#include "tst_transfer_control.moc"
