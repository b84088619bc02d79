// SPDX-License-Identifier: MIT
#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <memory>

#include "app/startup.h"
#include "platform/clipboard.h"
#include "platform/os.h"
#include "quick_support/quick_items.h"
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

using testing::httpRequest;

namespace {

const QString kToken = QStringLiteral("ghp_historyE2e5a4b3c2d1e0");
const QString kOwner = QStringLiteral("history-owner");
const QString kRepo = QStringLiteral("history-files");

QString historyPath()
{
    return QDir(testing::velmoConfigFolder()).filePath(QStringLiteral("history.json"));
}

} // namespace

//! The history of the started program against the in-process stand-in, as a person uses it: shares
//! found again after a restart, newest first; a row's link copied and shown as a QR code; each kind
//! of share taken back, what is already gone, a refused delete; and a history file that cannot be
//! read, which stops neither the program nor the next share.
class TestHistoryE2E final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StandInServer> m_server;
    VelmoView m_view;
    std::unique_ptr<testing::HomeScreen> m_screen;
    std::unique_ptr<QTemporaryDir> m_files;
    QList<DeveloperLogEntry> m_entries;

    //! The program started on settings pointing at the stand-in, as Linux shows it.
    void startProgram()
    {
        Logger::setDeveloperLogSink([this](const DeveloperLogEntry &entry) { m_entries << entry; });
        platform::setOsOverride(platform::Os::Linux);
        m_view = startVelmo();
        QVERIFY(m_view.window);
        QVERIFY(QTest::qWaitForWindowExposed(m_view.window));
        m_screen = std::make_unique<testing::HomeScreen>(m_view.window);
        QTRY_VERIFY(m_screen->item("shareRow") && m_screen->item("linkRow") && m_screen->item("toast"));
    }

    //! The program closed and started again on the same settings and configuration folder.
    void restartProgram()
    {
        m_screen.reset();
        m_view = {};
        testing::resetProcessState();
        startProgram();
    }

    //! Drops a file of its own on the window and gives the link the screen shows once it is done.
    QString share(const QStringList &names)
    {
        const qsizetype before = m_server->storedPaths().size();
        QList<QUrl> urls;
        for (const QString &name : names) {
            QFile file(m_files->filePath(name));
            if (!file.open(QIODevice::WriteOnly) || file.write(name.toUtf8()) != name.toUtf8().size())
                qFatal("could not write a fixture file");
            urls << QUrl::fromLocalFile(file.fileName());
        }
        m_screen->dropFiles(urls, QPoint(100, 400));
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

    //! Drops an incompressible file of 2 MiB, larger than the settings let GitHub's contents take,
    //! and gives the link the screen shows once it is shared as a release asset.
    QString shareLarge(const QString &name)
    {
        const qsizetype before = m_server->storedAssets().size();
        QByteArray bytes(2 << 20, Qt::Uninitialized);
        std::uint32_t state = 7;
        for (char &byte : bytes) {
            state = state * 1664525u + 1013904223u;
            byte = char(state >> 24);
        }
        QFile file(m_files->filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("could not write a fixture file");
        file.close();
        m_screen->dropFiles({QUrl::fromLocalFile(file.fileName())}, QPoint(100, 400));
        if (!QTest::qWaitFor(
                [&] {
                    return m_server->storedAssets().size() == before + 1 &&
                           m_screen->emblemShown() == QStringLiteral("doneIcon") &&
                           !m_screen->text("linkText").isEmpty();
                },
                30000))
            return QStringLiteral("<no link>");
        return m_screen->text("linkText");
    }

    [[nodiscard]] HistoryService &history() const { return locator().get<HistoryService>(); }

    //! The history page opened from its corner button, loaded whole.
    void openHistory()
    {
        m_screen->click(QStringLiteral("historyButton"));
        QTRY_COMPARE(m_screen->item("historyLoader")->property("status").toInt(), 1);
        QVERIFY(m_screen->shown("historyPage"));
        QVERIFY(!m_screen->shown("homePage"));
        QTRY_COMPARE(page().count(), page().list()->property("count").toInt());
    }

    [[nodiscard]] testing::HistoryScreen page() const { return testing::HistoryScreen(*m_screen); }

    //! An item of the history page, not of the home screen kept beneath it.
    [[nodiscard]] QQuickItem *onPage(const char *name) const
    {
        return quick_support::findItem(m_screen->item("historyPage"), QString::fromLatin1(name));
    }

    //! Deletes row `at` through its button and the confirmation.
    void deleteRow(int at)
    {
        QVERIFY(page().clickInRow(at, "deleteButton"));
        QTRY_VERIFY(m_screen->shown("deleteConfirmation"));
        m_screen->click(QStringLiteral("confirmDeleteButton"));
        QTRY_VERIFY(!m_screen->shown("deleteConfirmation"));
    }

    [[nodiscard]] int statusOf(const QString &address) const
    {
        return httpRequest("GET", QUrl(address)).status;
    }

    [[nodiscard]] bool logged(const QString &words) const
    {
        for (const DeveloperLogEntry &entry : m_entries) {
            if (entry.text.contains(words) || entry.message.contains(words))
                return true;
        }
        return false;
    }

private slots:
    void init()
    {
        testing::failOnQmlWarnings();
        m_files = std::make_unique<QTemporaryDir>();
        m_entries.clear();
        Logger::reset();
        QDir config(testing::velmoConfigFolder());
        QVERIFY(config.mkpath(QStringLiteral(".")));
        for (const QString &name : config.entryList({QStringLiteral("history*")}, QDir::Files))
            QVERIFY(config.remove(name));

        m_server = std::make_unique<StandInServer>();
        m_server->setToken(kToken);
        m_server->addRepository(kOwner, kRepo);
        QVERIFY(m_server->start());
        QVERIFY(testing::writeStandInSettings(*m_server, kToken, kOwner, kRepo));
    }

    void cleanup()
    {
        m_screen.reset();
        m_view = {};
        m_server.reset();
        testing::resetProcessState();
    }

    void sharesComeBackNewestFirstAndEachKindIsTakenBack()
    {
        // Up to 1 MiB as a committed file, anything larger as a release asset.
        QVERIFY(testing::writeStandInSettings(*m_server, kToken, kOwner, kRepo,
                                              QStringLiteral("GITHUB_CONTENTS_MAX_MB=1")));
        startProgram();
        const QString first = share({QStringLiteral("alpha.txt")});
        const QString second = shareLarge(QStringLiteral("movie.mkv"));
        const QString third = share({QStringLiteral("beta.txt"), QStringLiteral("gamma.txt")});
        QVERIFY(first.startsWith(m_server->origin().toString()) && third != first && second != first);

        restartProgram();
        openHistory();
        QCOMPARE(page().names(), QStringList({QStringLiteral("beta.txt + 1 file"),
                                              QStringLiteral("movie.mkv"), QStringLiteral("alpha.txt")}));
        const QList<HistoryEntry> kept = history().entries();
        QCOMPARE(kept[0].share.link, third);
        QCOMPARE(kept[1].share.link, second);
        QCOMPARE(kept[2].share.link, first);
        QCOMPARE(int(kept[0].share.storage), int(UploadedShare::Storage::Contents));
        QCOMPARE(int(kept[1].share.storage), int(UploadedShare::Storage::ReleaseAsset));
        const HistoryEntry &asset = kept[1];

        // Copy from a row: the link on the clipboard, with the copy toast.
        QVERIFY(page().clickInRow(2, "copyButton"));
        QCOMPARE(platform::clipboardText(), first);
        QTRY_VERIFY(m_screen->item("historyToastLayer")->property("showing").toBool());
        QCOMPARE(m_screen->item("historyToastLayer")->property("text").toString(),
                 QStringLiteral("Link copied to clipboard."));

        // QR from a row: the code on screen says the row's link.
        QVERIFY(page().clickInRow(0, "qrButton"));
        QTRY_VERIFY(onPage("qrOverlay") && onPage("qrOverlay")->isVisible());
        QCOMPARE(m_screen->decodeQrInWindow(), third);
        QTest::mouseClick(m_view.window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTRY_VERIFY(!onPage("qrOverlay"));

        // A committed file: gone from the repository, its download answering 404 from then on.
        QCOMPARE(statusOf(kept[0].share.downloadUrl), 200);
        deleteRow(0);
        QTRY_COMPARE(page().names(), QStringList({QStringLiteral("movie.mkv"), QStringLiteral("alpha.txt")}));
        QCOMPARE(statusOf(kept[0].share.downloadUrl), 404);
        QCOMPARE(m_server->storedPaths(), QStringList({kOwner + u'/' + kRepo + u'/' + kept[2].share.path}));

        // A release asset: gone for good, its download answering 404.
        QCOMPARE(statusOf(asset.share.downloadUrl), 200);
        deleteRow(0);
        QTRY_COMPARE(page().names(), QStringList({QStringLiteral("alpha.txt")}));
        QCOMPARE(statusOf(asset.share.downloadUrl), 404);
        QVERIFY(m_server->storedAssets().isEmpty());
        QCOMPARE(statusOf(first), 302);

        // The history file says the same after another restart.
        restartProgram();
        QCOMPARE(history().entries().size(), 1);
        QCOMPARE(history().entries().constFirst().share.link, first);
    }

    void somethingAlreadyGoneCountsAsDeleted()
    {
        startProgram();
        const QString link = share({QStringLiteral("gone.txt")});
        QCOMPARE(history().entries().size(), 1);
        const UploadedShare stored = history().entries().first().share;
        QCOMPARE(stored.link, link);
        // Taken away on GitHub behind Velmo's back.
        const QByteArray address = m_server->githubApiBaseUrl().toEncoded() + "/repos/" + kOwner.toUtf8() +
                                   '/' + kRepo.toUtf8() + "/contents/" +
                                   QUrl::toPercentEncoding(stored.path, "/");
        QCOMPARE(httpRequest("DELETE", QUrl::fromEncoded(address),
                             "{\"message\":\"m\",\"sha\":\"" + stored.blobSha.toLatin1() + "\"}",
                             {{"User-Agent", "test"}, {"Authorization", "token " + kToken.toUtf8()}})
                     .status,
                 200);

        openHistory();
        QCOMPARE(page().names(), QStringList({QStringLiteral("gone.txt")}));
        deleteRow(0);
        QTRY_COMPARE(page().count(), 0);
        QVERIFY(m_screen->shown("emptyText"));
        QVERIFY(history().entries().isEmpty());
    }

    void aRefusedDeleteKeepsTheRowWithItsReason()
    {
        startProgram();
        const QString link = share({QStringLiteral("kept.txt")});
        QCOMPARE(history().entries().size(), 1);
        const QString downloadUrl = history().entries().first().share.downloadUrl;
        // The token the program holds is no longer one GitHub takes.
        m_server->setToken(QStringLiteral("ghp_anotherTokenAltogether1"));

        openHistory();
        deleteRow(0);
        QTRY_COMPARE_WITH_TIMEOUT(page().rowText(0, "rowProblem"),
                                  QStringLiteral("GitHub does not accept the token: check GITHUB_TOKEN."),
                                  20000);
        QCOMPARE(page().names(), QStringList({QStringLiteral("kept.txt")}));
        QVERIFY(m_screen->shown("rowProblem"));
        QCOMPARE(history().entries().size(), 1);
        QCOMPARE(history().entries().first().share.link, link);
        QCOMPARE(statusOf(downloadUrl), 200);
        QVERIFY(!quick_support::textsBelow(m_view.window->contentItem()).join(u'\n').contains(kToken));
    }

    void aDamagedHistoryIsSetAsideAndTheNextShareKept()
    {
        const QByteArray damaged = "{\"version\": 1, \"shares\": [ {\"link\": tru";
        QFile file(historyPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(damaged);
        file.close();

        startProgram();
        const QString link = share({QStringLiteral("after.txt")});
        QVERIFY(link.startsWith(m_server->origin().toString()));
        QTRY_VERIFY(m_screen->toastShowing());
        QVERIFY2(
            m_screen->text("toastText").startsWith(QStringLiteral("The share history could not be read")),
            qPrintable(m_screen->text("toastText")));
        QVERIFY(logged(QStringLiteral("Share history set aside")));

        // The old file kept beside the new one, byte for byte; the new one holds the share.
        const QStringList setAside = QDir(testing::velmoConfigFolder())
                                         .entryList({QStringLiteral("history*")}, QDir::Files)
                                         .filter(QStringLiteral(".damaged-"));
        QCOMPARE(setAside.size(), 1);
        QFile old(QDir(testing::velmoConfigFolder()).filePath(setAside.first()));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), damaged);
        history().waitForSaved();

        restartProgram();
        openHistory();
        QCOMPARE(page().names(), QStringList({QStringLiteral("after.txt")}));
        QCOMPARE(history().entries().constFirst().share.link, link);
        // The new history reads well: nothing more is said about it.
        QVERIFY(!m_screen->item("historyToastLayer")->property("showing").toBool());
    }
};

QTEST_MAIN(TestHistoryE2E)
#include "tst_history_e2e.moc"
