// SPDX-License-Identifier: MIT
#include <QRegularExpression>
#include <QTest>

#include "app/setup_locator.h"
#include "platform/os.h"
#include "services/file_service.h"
#include "services/github_service.h"
#include "services/locator.h"
#include "services/logger.h"
#include "services/settings_service.h"
#include "services/shortener_service.h"
#include "support/loaded_settings.h"
#include "support/process_state.h"

using namespace std::chrono_literals;

//! The registrations made at start-up, the order in which services are then built, what new
//! settings make again, and the timing line.
class TestSetupLocator final : public QObject
{
    Q_OBJECT

private:
    QList<DeveloperLogEntry> m_entries;

private slots:
    void init() { testing::startFromFreshProcessState(m_entries); }

    void cleanup() { testing::resetProcessState(); }

    void registersNineServicesThenTheSettingsAndBuildsNone()
    {
        setupLocator(std::make_unique<SettingsService>());
        QCOMPARE(locator().registeredNames(),
                 QStringList({"GithubService", "ShortenerService", "RandomService", "ZipService",
                              "FileService", "ToastService", "PreferencesService", "HistoryService",
                              "ExpiryService", "SettingsService"}));
        QVERIFY(locator().constructionOrder().isEmpty());
    }

    void logsTheTimingLineOnce()
    {
        setupLocator(std::make_unique<SettingsService>());
        QCOMPARE(m_entries.size(), 1);
        QCOMPARE(m_entries.first().level, LogLevel::Debug);
        static const QRegularExpression line(QStringLiteral(R"(^Locator setup in \d+:\d\d:\d\d\.\d{6}$)"));
        QVERIFY2(line.match(m_entries.first().message).hasMatch(), qPrintable(m_entries.first().message));
    }

    void fileServiceFirstBuildsItsChain()
    {
        setupLocator(testing::loadedSettings(
            QStringLiteral("GITHUB_TOKEN=t\nGITHUB_USERNAME=someone\nGITHUB_REPO_NAME=files")));
        (void)locator().get<FileService>();
        // Each name is recorded when its construction completes: GithubService asked for
        // ShortenerService, then RandomService; FileService asked for GithubService, then ZipService,
        // which found RandomService already made.
        QCOMPARE(locator().constructionOrder(), QStringList({"ShortenerService", "RandomService",
                                                             "GithubService", "ZipService", "FileService"}));
    }

    void githubServiceNeedsLoadedSettings()
    {
        setupLocator(std::make_unique<SettingsService>());
        QVERIFY_THROWS_EXCEPTION(NotInitializedError, (void)locator().get<FileService>());
        QVERIFY(!locator().isConstructed<FileService>());
    }

    void newSettingsRemakeTheShortenerAndGithubOnTheirNextUse()
    {
        setupLocator(testing::loadedSettings(
            QStringLiteral("GITHUB_TOKEN=t\nGITHUB_USERNAME=someone\nGITHUB_REPO_NAME=files")));
        const GithubService *running = &locator().get<GithubService>();
        const ShortenerService *runningShortener = &locator().get<ShortenerService>();

        locator().get<SettingsService>().loadFromText(QStringLiteral(
            "GITHUB_TOKEN=t\nGITHUB_USERNAME=someone\nGITHUB_REPO_NAME=files\nSHORTENER=none"));
        // Nothing is made until it is asked for; what else was made stays.
        QCOMPARE(locator().constructionOrder(), QStringList({"RandomService"}));
        const GithubService *fresh = &locator().get<GithubService>();
        QVERIFY(fresh != running);
        QVERIFY(&locator().get<ShortenerService>() != runningShortener);
        QCOMPARE(locator().constructionOrder(),
                 QStringList({"RandomService", "ShortenerService", "GithubService"}));
    }

    void formatsElapsedTime_data()
    {
        QTest::addColumn<qint64>("microseconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << qint64(0) << "0:00:00.000000";
        QTest::newRow("microseconds") << qint64(2431) << "0:00:00.002431";
        QTest::newRow("seconds") << qint64(7'000'005) << "0:00:07.000005";
        QTest::newRow("minutes") << qint64(61'500'000) << "0:01:01.500000";
        QTest::newRow("hours without leading zero")
            << qint64(3 * 3600'000'000LL + 2 * 60'000'000LL + 1) << "3:02:00.000001";
        QTest::newRow("many hours") << qint64(123 * 3600'000'000LL) << "123:00:00.000000";
    }

    void formatsElapsedTime()
    {
        QFETCH(qint64, microseconds);
        QFETCH(QString, text);
        QCOMPARE(formatElapsed(std::chrono::microseconds(microseconds)), text);
    }
};

QTEST_GUILESS_MAIN(TestSetupLocator)
#include "tst_setup_locator.moc"
