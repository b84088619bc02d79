// SPDX-License-Identifier: MIT
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <QCoroTask>
#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <QSemaphore>
#include <QStringList>
#include <QTest>
#include <QThread>

#include "errors/errors.h"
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

// Holds a thread of the default pool until `release` is given a permit.
QCoro::Task<> holdAThread(QSemaphore *release, std::atomic<int> *holding)
{
    auto job = [release, holding] {
        ++*holding;
        release->acquire();
    };
    auto work = platform::runOffThread(std::move(job));
    co_await work;
}

// Pictures whose fills Qt's raster engine splits into pieces for a thread pool: a gradient and a
// turned image, each over many lines.
void paintLargeFills(QImage &target)
{
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QRadialGradient glow(target.rect().center(), target.width() / 2.0);
    glow.setColorAt(0, QColor(255, 255, 255, 200));
    glow.setColorAt(1, QColor(103, 58, 183, 40));
    painter.setBrush(glow);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(target.rect());
    QImage texture(256, 256, QImage::Format_ARGB32_Premultiplied);
    texture.fill(QColor(30, 200, 120, 180));
    painter.translate(target.width() / 2.0, target.height() / 2.0);
    painter.rotate(30);
    painter.drawImage(QRectF(-400, -400, 800, 800), texture);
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

    void paintingIsNotHeldUpByWorkOffThread()
    {
        // Every thread of the default pool busy, as while an archive is built.
        const int threads = platform::workPool().maxThreadCount();
        QSemaphore release;
        std::atomic<int> holding = 0;
        std::vector<QCoro::Task<>> held;
        for (int i = 0; i < threads; ++i)
            held.push_back(holdAThread(&release, &holding));
        QTRY_COMPARE(holding.load(), threads);

        // Painting stuck behind the held threads would end only when the watchdog frees them.
        std::atomic<bool> painted = false;
        std::atomic<bool> freedByWatchdog = false;
        std::thread watchdog([&] {
            const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(10);
            while (!painted && std::chrono::steady_clock::now() < giveUpAt)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            freedByWatchdog = !painted;
            release.release(threads);
        });
        QImage target(1200, 1200, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::transparent);
        paintLargeFills(target);
        painted = true;
        watchdog.join();
        for (QCoro::Task<> &task : held)
            QCoro::waitFor(std::move(task));

        QVERIFY2(!freedByWatchdog, "painting waited for the work running off the UI thread");
        QVERIFY(target.pixelColor(600, 600).alpha() > 200);
        QCOMPARE(target.pixelColor(0, 0).alpha(), 0);
    }

    void exceptionsArriveUnchanged()
    {
        QCOMPARE(QCoro::waitFor(failureSeenByCaller()), QStringLiteral("disk gone"));
    }
};

QTEST_GUILESS_MAIN(TestOffThread)
#include "tst_off_thread.moc"
