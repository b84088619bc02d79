// SPDX-License-Identifier: MIT
#include <memory>

#include <QCoreApplication>
#include <QSettings>
#include <QTest>

#include <QCoroTask>

#include "errors/errors.h"
#include "services/preferences_service.h"

namespace {

QCoro::Task<void> capture(QCoro::Task<void> task, std::exception_ptr *failure)
{
    try {
        co_await task;
    } catch (...) {
        *failure = std::current_exception();
    }
}

//! Runs `task` to its end on the event loop and gives back what it threw, if anything.
std::exception_ptr awaitTask(QCoro::Task<void> task)
{
    std::exception_ptr failure;
    QCoro::waitFor(capture(std::move(task), &failure));
    return failure;
}

} // namespace

//! The preference store's handle: obtained asynchronously, once.
class TestPreferencesService final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QCoreApplication::setApplicationName(QStringLiteral("Velmo")); }

    void initObtainsTheStoreLater()
    {
        PreferencesService service;
        QCoro::Task<void> init = service.init();
        QVERIFY(!service.preferences());
        QCOMPARE(awaitTask(std::move(init)), nullptr);
        QVERIFY(service.preferences());
        QCOMPARE(service.preferences()->status(), QSettings::NoError);
        QVERIFY(service.preferences()->isWritable());
    }

    void secondInitFailsAndKeepsTheFirstHandle()
    {
        PreferencesService service;
        QCOMPARE(awaitTask(service.init()), nullptr);
        QSettings *first = service.preferences();
        const std::exception_ptr failure = awaitTask(service.init());
        QVERIFY(failure);
        QVERIFY_THROWS_EXCEPTION(AlreadyInitializedError, std::rethrow_exception(failure));
        QCOMPARE(service.preferences(), first);
    }

    // A screen that goes at once leaves its init waiting: it ends without touching the service.
    void anInitOutlivingItsServiceEndsQuietly()
    {
        auto service = std::make_unique<PreferencesService>();
        QCoro::Task<void> init = service->init();
        service.reset();
        QCOMPARE(awaitTask(std::move(init)), nullptr);
    }
};

QTEST_GUILESS_MAIN(TestPreferencesService)
#include "tst_preferences_service.moc"
