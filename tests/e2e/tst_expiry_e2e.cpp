// SPDX-License-Identifier: MIT
#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>

#include "app/startup.h"
#include "platform/os.h"
#include "quick_support/driven_expiry_clock.h"
#include "quick_support/quick_items.h"
#include "services/expiry_service.h"
#include "services/history_service.h"
#include "services/locator.h"
#include "services/logger.h"
#include "stand_in_server.h"
#include "support/history_screen.h"
#include "support/home_screen.h"
#include "support/process_state.h"
#include "support/qml_warnings.h"
#include "support/stand_in_settings.h"
#include "support/test_http.h"

using namespace std::chrono_literals;
using testing::httpRequest;

namespace {

const QString kToken = QStringLiteral("ghp_expiryE2e5a4b3c2d1e0f9");
const QString kOwner = QStringLiteral("expiry-owner");
const QString kRepo = QStringLiteral("expiry-files");

} // namespace

//! Shares that expire, in the started program against the in-process stand-in, on a clock the test
//! moves: a share of a minute made through the screen and deleted on time, its row turning to
//! expired and its link to 404; a share that came due while Velmo was closed, deleted at the next
//! start; a deletion GitHub refuses, shown on its row and tried again; and a share of never, which
//! nothing deletes.
class TestExpiryE2E final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StandInServer> m_server;
    VelmoView m_view;
    std::unique_ptr<testing::HomeScreen> m_screen;
    std::unique_ptr<QTemporaryDir> m_files;
    std::unique_ptr<quick_support::DrivenExpiryClock> m_clock;

    //! The program started on the settings file, as Linux shows it, once its screen is made; with
    //! `driven`, the expiry of shares runs on the test's clock.
    void startProgram(bool driven = true)
    {
        platform::setOsOverride(platform::Os::Linux);
        m_view = startVelmo();
        QVERIFY(m_view.window);
        QVERIFY(QTest::qWaitForWindowExposed(m_view.window));
        m_screen = std::make_unique<testing::HomeScreen>(m_view.window);
        QTRY_VERIFY(m_screen->item("linkRow") && m_screen->item("lifetimePill"));
        if (driven)
            locator().get<ExpiryService>().setClock(m_clock->handle());
    }

    void closeProgram()
    {
        locator().get<HistoryService>().waitForSaved();
        m_screen.reset();
        m_view = {};
        testing::resetProcessState();
    }

    //! Drops a file of its own on the window and gives the link the screen shows once it is done.
    QString share(const QString &name)
    {
        QFile file(m_files->filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(name.toUtf8()) != name.toUtf8().size())
            qFatal("could not write a fixture file");
        file.close();
        const qsizetype before = m_server->storedPaths().size();
        m_screen->dropFiles({QUrl::fromLocalFile(file.fileName())}, QPoint(100, 400));
        if (!QTest::qWaitFor(
                [&] {
                    return m_server->storedPaths().size() == before + 1 &&
                           m_screen->emblemShown() == QStringLiteral("doneIcon") &&
                           !m_screen->text("linkText").isEmpty();
                },
                30000))
            return QStringLiteral("<no link>");
        return m_screen->text("linkText");
    }

    void openHistory()
    {
        m_screen->click(QStringLiteral("historyButton"));
        QTRY_COMPARE(m_screen->item("historyLoader")->property("status").toInt(), 1);
        QTRY_COMPARE(page().count(), int(history().entries().size()));
    }

    [[nodiscard]] testing::HistoryScreen page() const { return testing::HistoryScreen(*m_screen); }
    [[nodiscard]] HistoryService &history() const { return locator().get<HistoryService>(); }

    //! Whether the button `name` of row `at` shows.
    [[nodiscard]] bool rowShows(int at, const char *name) const
    {
        QQuickItem *child = quick_support::findItem(page().row(at), QString::fromLatin1(name));
        return child && child->isVisible();
    }

    [[nodiscard]] int deletes() const
    {
        int count = 0;
        for (const auto &request : m_server->requests())
            count += request.method == "DELETE";
        return count;
    }

    //! What a person who follows `link` (a short link's redirect included) gets.
    [[nodiscard]] int statusFollowing(const QString &link) const
    {
        const testing::HttpResult first = httpRequest("GET", QUrl(link));
        if (first.status != 302)
            return first.status;
        return httpRequest("GET", QUrl(QString::fromUtf8(first.header("Location")))).status;
    }

    void writeSettings(const QString &more)
    {
        QVERIFY(testing::writeStandInSettings(*m_server, kToken, kOwner, kRepo, more));
    }

private slots:
    void init()
    {
        testing::failOnQmlWarnings();
        m_files = std::make_unique<QTemporaryDir>();
        Logger::reset();
        QDir config(testing::velmoConfigFolder());
        QVERIFY(config.mkpath(QStringLiteral(".")));
        for (const QString &name : config.entryList({QStringLiteral("history*")}, QDir::Files))
            QVERIFY(config.remove(name));
        m_server = std::make_unique<StandInServer>();
        m_server->setToken(kToken);
        m_server->addRepository(kOwner, kRepo);
        QVERIFY(m_server->start());
        m_clock = std::make_unique<quick_support::DrivenExpiryClock>(QDateTime::currentDateTimeUtc());
    }

    void cleanup()
    {
        m_screen.reset();
        m_view = {};
        m_server.reset();
        testing::resetProcessState();
    }

    void aShareOfAMinuteIsDeletedOnTime()
    {
        writeSettings(QStringLiteral("SHARE_LIFETIME=1m"));
        startProgram();
        QCOMPARE(m_screen->item("lifetimePill")->property("chosen").toString(), QStringLiteral("1m"));
        const QString link = share(QStringLiteral("minute.txt"));
        QCOMPARE(m_screen->text("notice"), QStringLiteral("The link stops working in 1 minute. If Velmo is "
                                                          "closed then, it deletes the file when it next "
                                                          "starts."));
        const UploadedShare uploaded = history().entries().first().share;
        QCOMPARE(uploaded.link, link);
        QCOMPARE(statusFollowing(link), 200);

        openHistory();
        QCOMPARE(page().rowText(0, "rowTimeLeft"), QStringLiteral("expires in 1 min"));
        QVERIFY(rowShows(0, "copyButton") && rowShows(0, "qrButton"));

        m_clock->advance(59s);
        QTest::qWait(100);
        QCOMPARE(deletes(), 0);
        QCOMPARE(statusFollowing(link), 200);

        m_clock->advance(1s);
        QTRY_COMPARE(page().rowText(0, "rowTimeLeft"), QStringLiteral("expired"));
        QTRY_VERIFY(history().entries().first().deletedAt.has_value());
        QCOMPARE(deletes(), 1);
        QVERIFY(m_server->storedPaths().isEmpty());
        QCOMPARE(httpRequest("GET", QUrl(uploaded.downloadUrl)).status, 404);
        QCOMPARE(statusFollowing(link), 404);
        // Kept in the list, its link no longer handed out.
        QCOMPARE(page().names(), QStringList({QStringLiteral("minute.txt")}));
        QVERIFY(!rowShows(0, "copyButton") && !rowShows(0, "qrButton") && rowShows(0, "deleteButton"));
        QCOMPARE(page().rowText(0, "rowProblem"), QString());
    }

    void aShareThatCameDueWhileVelmoWasClosedGoesAtTheNextStart()
    {
        writeSettings(QStringLiteral("SHARE_LIFETIME=1m"));
        // Shared ten minutes ago, by the clock of the first run: due nine minutes ago.
        m_clock =
            std::make_unique<quick_support::DrivenExpiryClock>(QDateTime::currentDateTimeUtc().addSecs(-600));
        startProgram();
        const QString link = share(QStringLiteral("overnight.txt"));
        QCOMPARE(statusFollowing(link), 200);
        closeProgram();
        QCOMPARE(deletes(), 0);

        // The next start, on the computer's own clock.
        startProgram(false);
        QTRY_VERIFY_WITH_TIMEOUT(history().entries().first().deletedAt.has_value(), 20000);
        QCOMPARE(deletes(), 1);
        QCOMPARE(statusFollowing(link), 404);
        openHistory();
        QCOMPARE(page().rowText(0, "rowTimeLeft"), QStringLiteral("expired"));
        QVERIFY(!rowShows(0, "copyButton"));
    }

    void aRefusedDeletionIsShownAndTriedAgain()
    {
        writeSettings(QStringLiteral("SHARE_LIFETIME=1m"));
        startProgram();
        const QString link = share(QStringLiteral("stubborn.txt"));
        StandInFault fault;
        fault.requestFilter = "DELETE ";
        fault.status = 502;
        fault.times = 1;
        m_server->setFault(StandInServer::Service::GitHub, fault);
        openHistory();

        m_clock->advance(60s);
        QTRY_COMPARE_WITH_TIMEOUT(
            page().rowText(0, "rowProblem"),
            QStringLiteral("could not be deleted: GitHub is having trouble (502): try again in a while."),
            20000);
        QCOMPARE(page().rowText(0, "rowTimeLeft"), QStringLiteral("expired"));
        QVERIFY(!rowShows(0, "copyButton") && !rowShows(0, "qrButton"));
        QCOMPARE(statusFollowing(link), 200);

        // A minute later it goes through, and the reason with it.
        m_clock->advance(60s);
        QTRY_COMPARE_WITH_TIMEOUT(page().rowText(0, "rowProblem"), QString(), 20000);
        QVERIFY(history().entries().first().deletedAt.has_value());
        QCOMPARE(deletes(), 2);
        QCOMPARE(statusFollowing(link), 404);
    }

    void aShareOfNeverIsNeverDeleted()
    {
        writeSettings(QString());
        startProgram();
        // Chosen on the pill: its last choice.
        QTest::mouseClick(m_view.window, Qt::LeftButton, Qt::NoModifier,
                          m_screen->centreOf(QStringLiteral("lifetimeChoice3")));
        QCOMPARE(m_screen->item("lifetimePill")->property("chosen").toString(), QStringLiteral("never"));
        const QString link = share(QStringLiteral("forever.txt"));
        QCOMPARE(m_screen->text("notice"), QStringLiteral("The link works until you delete it."));
        QVERIFY(!history().entries().first().expiresAt);

        m_clock->advance(std::chrono::hours(24 * 400));
        QTest::qWait(100);
        QCOMPARE(deletes(), 0);
        QCOMPARE(statusFollowing(link), 200);
        openHistory();
        QVERIFY(!rowShows(0, "rowTimeLeft"));
        QVERIFY(rowShows(0, "copyButton") && rowShows(0, "qrButton"));
    }
};

QTEST_MAIN(TestExpiryE2E)
#include "tst_expiry_e2e.moc"
