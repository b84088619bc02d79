// SPDX-License-Identifier: MIT
#include <QCoroTask>
#include <QStringList>
#include <QTest>
#include <QThread>

#include "platform/errors.h"
#include "platform/off_thread.h"

namespace {

QCoro::Task<QStringList> upperOffThread(QStringList words)
{
    auto job = [words]() {
        QStringList result;
        for (const QString &word : words)
            result << word.toUpper();
        return result;
    };
    auto work = platform::runOffThread(std::move(job));
    co_return co_await work;
}

QCoro::Task<QThread *> threadOfWorker()
{
    auto job = [] {
        return QThread::currentThread();
    };
    auto work = platform::runOffThread(std::move(job));
    co_return co_await work;
}

// Whether the job found `pool` busy with it; the job itself runs on `runOn`.
QCoro::Task<bool> poolBusyWhileRunning(QThreadPool *pool, QThreadPool *runOn)
{
    auto job = [pool] {
        return pool->activeThreadCount() == 1;
    };
    auto work = platform::runOffThread(std::move(job), runOn);
    co_return co_await work;
}

// Reports what arrived at the co_await: the message of a FileSystemError, or "no error".
QCoro::Task<QString> failureSeenByCaller()
{
    auto job = [] {
        throw FileSystemError(QStringLiteral("disk gone"));
    };
    auto work = platform::runOffThread(std::move(job));
    try {
        co_await work;
    } catch (const FileSystemError &error) {
        co_return error.message();
    }
    co_return QStringLiteral("no error");
}

} // namespace

//! Work handed to the thread pool comes back with its value or its exception, on the caller's thread.
class TestOffThread final : public QObject
{
    Q_OBJECT

private slots:
    void valuesComeBackIntact()
    {
        // Captured containers crossing the suspension used to corrupt the heap; repeat to shake it out.
        for (int round = 0; round < 50; ++round) {
            const QStringList words{QStringLiteral("alpha"), QStringLiteral("beta"), QString(500, u'x')};
            const QStringList upper = QCoro::waitFor(upperOffThread(words));
            QCOMPARE(upper,
                     QStringList({QStringLiteral("ALPHA"), QStringLiteral("BETA"), QString(500, u'X')}));
        }
    }

    void runsOffTheCallingThread() { QVERIFY(QCoro::waitFor(threadOfWorker()) != QThread::currentThread()); }

    void runsOnTheGivenPool()
    {
        // Kept for the process, as every caller keeps its pool.
        static QThreadPool &pool = platform::makeLongLivedPool(1, 0);
        QVERIFY(!QCoro::waitFor(poolBusyWhileRunning(&pool, nullptr)));
        QVERIFY(QCoro::waitFor(poolBusyWhileRunning(&pool, &pool)));
    }

    void exceptionsArriveUnchanged()
    {
        QCOMPARE(QCoro::waitFor(failureSeenByCaller()), QStringLiteral("disk gone"));
    }
};

QTEST_GUILESS_MAIN(TestOffThread)
#include "tst_off_thread.moc"
