// SPDX-License-Identifier: MIT
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

#include "app/qml_modules.h"
#include "app/setup_locator.h"
#include "platform/clipboard.h"
#include "platform/os.h"
#include "quick_support/driven_expiry_clock.h"
#include "quick_support/quick_items.h"
#include "services/expiry_service.h"
#include "services/history_file.h"
#include "services/history_service.h"
#include "services/locator.h"
#include "services/logger.h"
#include "support/history_screen.h"
#include "support/home_screen.h"
#include "support/loaded_settings.h"
#include "support/process_state.h"
#include "support/qml_warnings.h"

namespace {

//! A share kept in the history, in local time.
HistoryEntry kept(const QString &name, int files, qint64 size, QDateTime at, bool asset, const QString &link)
{
    HistoryEntry entry;
    entry.sharedAt = at.toUTC();
    entry.firstFileName = name;
    entry.fileCount = files;
    entry.archiveName = QString(name).replace(u'.', u'_') + QStringLiteral("_AbCdEfGhIjKlMnO.zip");
    entry.share.link = link;
    entry.share.downloadUrl = link + QStringLiteral("/long");
    entry.share.owner = QStringLiteral("someone");
    entry.share.repo = QStringLiteral("files");
    entry.share.size = size;
    if (asset) {
        entry.share.storage = UploadedShare::Storage::ReleaseAsset;
        entry.share.assetId = 7000 + files;
        entry.share.assetName = entry.archiveName;
    } else {
        entry.share.path = QStringLiteral("Folder/") + entry.archiveName;
        entry.share.blobSha = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    }
    return entry;
}

//! Three shares, newest first, as the history file holds them.
const QList<HistoryEntry> &threeShares()
{
    static const QList<HistoryEntry> shares{
        kept(QStringLiteral("holiday.iso"), 1, 1536, QDateTime(QDate(2024, 3, 3), QTime(14, 5)), true,
             QStringLiteral("https://short.example/iso")),
        kept(QStringLiteral("report.pdf"), 3, 2 * 1024 * 1024 + 100 * 1024,
             QDateTime(QDate(2024, 3, 2), QTime(9, 30)), false, QStringLiteral("https://short.example/pdf")),
        kept(QStringLiteral("notes.txt"), 2, 200, QDateTime(QDate(2023, 12, 24), QTime(18, 0)), false,
             QStringLiteral("https://short.example/txt")),
    };
    return shares;
}

} // namespace

//! The history page offscreen on a history file the test writes: its rows newest first with their
//! names, dates and sizes in the person's locale, the search, and each row's copy, QR and delete.
class TestHistoryPage final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    std::unique_ptr<testing::HomeScreen> m_screen;
    QList<DeveloperLogEntry> m_entries;
    //! What the expiry of shares takes the time to be: 15:00 on 3 March 2024, local time.
    std::unique_ptr<quick_support::DrivenExpiryClock> m_expiryClock;

    //! The page in a window of its own, on the history `shares` and settings that point GitHub at
    //! an address where nothing answers.
    void load(const QList<HistoryEntry> &shares, const QString &localeName = QStringLiteral("en_US"))
    {
        HistoryFile(HistoryService::defaultPath()).save(shares);
        setupLocator(testing::loadedSettings(
            QStringLiteral("GITHUB_TOKEN=ghp_unusedToken123\nGITHUB_USERNAME=someone\n"
                           "GITHUB_REPO_NAME=files\nGITHUB_API_BASE_URL=http://127.0.0.1:9\n")));
        platform::setOsOverride(platform::Os::Linux);
        locator().get<ExpiryService>().setClock(m_expiryClock->handle());
        m_engine = std::make_unique<QQmlApplicationEngine>();
        findVelmoQmlModules(*m_engine);
        m_engine->loadData(
            "import QtQuick\nimport Velmo.History\nWindow { width: 720; height: 512; visible: true\n"
            "  HistoryPage { anchors.fill: parent } }",
            // Beside the module's files, as the application view is.
            QUrl(QStringLiteral("qrc:/Velmo/History/HistoryTestWindow.qml")));
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_screen = std::make_unique<testing::HomeScreen>(m_window);
        model()->setProperty("localeName", localeName);
        QTRY_COMPARE(list()->property("count").toInt(), model()->property("count").toInt());
    }

    [[nodiscard]] QObject *model() const
    {
        return item("historyPage")->findChild<QObject *>(QStringLiteral("historyModel"));
    }
    [[nodiscard]] QQuickItem *item(const QString &name) const { return m_screen->item(name); }
    [[nodiscard]] QQuickItem *list() const { return item(QStringLiteral("historyList")); }

    [[nodiscard]] QString rowText(int at, const char *name) const
    {
        return testing::HistoryScreen(*m_screen).rowText(at, name);
    }
    void typeKeys(const char *keys)
    {
        for (const char *key = keys; *key; ++key)
            QTest::keyClick(m_window, *key);
    }
    void clickInRow(int at, const char *name)
    {
        QVERIFY(testing::HistoryScreen(*m_screen).clickInRow(at, name));
    }

private slots:
    void initTestCase() { QGuiApplication::setQuitOnLastWindowClosed(false); }

    void init()
    {
        testing::failOnQmlWarnings();
        testing::startFromFreshProcessState(m_entries);
        QFile::remove(HistoryService::defaultPath());
        m_expiryClock =
            std::make_unique<quick_support::DrivenExpiryClock>(QDateTime(QDate(2024, 3, 3), QTime(15, 0)));
    }

    void cleanup()
    {
        m_screen.reset();
        m_window = nullptr;
        m_engine.reset();
        testing::resetProcessState();
    }

    void listsSharesNewestFirstInThePersonsLocale_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("dates");
        QTest::addColumn<QStringList>("sizes");

        QTest::newRow("en_US") << "en_US"
                               << QStringList{"3/3/24 2:05 PM", "3/2/24 9:30 AM", "12/24/23 6:00 PM"}
                               << QStringList{"1.5 KiB", "2.1 MiB", "200 bytes"};
        QTest::newRow("de_DE") << "de_DE" << QStringList{"03.03.24 14:05", "02.03.24 09:30", "24.12.23 18:00"}
                               << QStringList{"1,5 KiB", "2,1 MiB", "200 Bytes"};
    }

    void listsSharesNewestFirstInThePersonsLocale()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, dates);
        QFETCH(QStringList, sizes);
        load(threeShares(), locale);

        QCOMPARE(list()->property("count").toInt(), 3);
        const QStringList names{"holiday.iso", "report.pdf + 2 files", "notes.txt + 1 file"};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(rowText(i, "rowName"), names.at(i));
            QCOMPARE(rowText(i, "rowDate"), dates.at(i));
            QCOMPARE(rowText(i, "rowSize"), sizes.at(i));
        }
        QVERIFY(!m_screen->shown(QStringLiteral("emptyText")));
    }

    void aFolderShowsWithItsFiles_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<qint64>("folderFiles");
        QTest::addColumn<int>("items");
        QTest::addColumn<QString>("name");
        QTest::newRow("a folder") << "en_US" << qint64(123) << 1 << "Photos/ (123 files)";
        QTest::newRow("one file in it") << "en_US" << qint64(1) << 1 << "Photos/ (1 file)";
        QTest::newRow("an empty folder") << "en_US" << qint64(0) << 1 << "Photos/ (0 files)";
        QTest::newRow("the count in the person's locale")
            << "de_DE" << qint64(12345) << 1 << "Photos/ (12.345 files)";
        QTest::newRow("a folder and two more") << "en_US" << qint64(7) << 3 << "Photos/ (7 files) + 2 files";
    }

    void aFolderShowsWithItsFiles()
    {
        QFETCH(QString, locale);
        QFETCH(qint64, folderFiles);
        QFETCH(int, items);
        QFETCH(QString, name);
        HistoryEntry folder =
            kept(QStringLiteral("Photos"), items, 4096, QDateTime(QDate(2024, 3, 3), QTime(14, 5)), false,
                 QStringLiteral("https://short.example/photos"));
        folder.folderFiles = folderFiles;
        load({folder}, locale);
        QCOMPARE(rowText(0, "rowName"), name);
    }

    void searchNarrowsTheListByName()
    {
        load(threeShares());
        QQuickItem *search = item(QStringLiteral("searchField"));
        search->forceActiveFocus();
        typeKeys("REP");
        QTRY_COMPARE(list()->property("count").toInt(), 1);
        QCOMPARE(rowText(0, "rowName"), QStringLiteral("report.pdf + 2 files"));

        typeKeys("x");
        QTRY_COMPARE(list()->property("count").toInt(), 0);
        QVERIFY(m_screen->shown(QStringLiteral("emptyText")));
        QCOMPARE(m_screen->text(QStringLiteral("emptyText")),
                 QStringLiteral(u"No share matches \u201cREPx\u201d."));

        search->setProperty("text", QString());
        QTRY_COMPARE(list()->property("count").toInt(), 3);
        QCOMPARE(rowText(2, "rowName"), QStringLiteral("notes.txt + 1 file"));
    }

    void sharesKeptDuringASearchShowOnlyIfTheyMatch()
    {
        // A full history whose two oldest shares match: each new share pushes the oldest out.
        QList<HistoryEntry> shares;
        const QDateTime start(QDate(2024, 1, 1), QTime(9, 0));
        for (int i = 0; i < HistoryService::capacity - 2; ++i)
            shares << kept(QStringLiteral("photo %1.jpg").arg(i), 1, 100, start.addSecs(-60 * i), false,
                           QStringLiteral("https://short.example/p%1").arg(i));
        shares << kept(QStringLiteral("report.pdf"), 1, 100, start.addDays(-10), false,
                       QStringLiteral("https://short.example/pdf"))
               << kept(QStringLiteral("recipe.txt"), 1, 100, start.addDays(-11), false,
                       QStringLiteral("https://short.example/txt"));
        load(shares);
        item(QStringLiteral("searchField"))->forceActiveFocus();
        typeKeys("RE");
        QTRY_COMPARE(list()->property("count").toInt(), 2);

        HistoryService &history = locator().get<HistoryService>();
        const QDateTime now(QDate(2024, 3, 1), QTime(12, 0));
        history.record(
            kept(QStringLiteral("reply.doc"), 1, 100, now, false, QStringLiteral("https://s.example/d")));
        QTRY_COMPARE(list()->property("count").toInt(), 2);
        QCOMPARE(rowText(0, "rowName"), QStringLiteral("reply.doc"));
        QCOMPARE(rowText(1, "rowName"), QStringLiteral("report.pdf"));

        history.record(kept(QStringLiteral("zebra.png"), 1, 100, now.addSecs(60), false,
                            QStringLiteral("https://s.example/z")));
        QTRY_COMPARE(list()->property("count").toInt(), 1);
        QCOMPARE(rowText(0, "rowName"), QStringLiteral("reply.doc"));

        item(QStringLiteral("searchField"))->setProperty("text", QString());
        QTRY_COMPARE(list()->property("count").toInt(), int(HistoryService::capacity));
        QCOMPARE(rowText(0, "rowName"), QStringLiteral("zebra.png"));
        QCOMPARE(rowText(1, "rowName"), QStringLiteral("reply.doc"));
        QCOMPARE(rowText(2, "rowName"), QStringLiteral("photo 0.jpg"));
    }

    void anEmptyHistorySaysSo()
    {
        load({});
        QVERIFY(m_screen->shown(QStringLiteral("emptyText")));
        QVERIFY(m_screen->text(QStringLiteral("emptyText")).startsWith(QStringLiteral("Nothing shared yet")));
    }

    void copyPutsTheRowsLinkOnTheClipboardWithTheToast()
    {
        load(threeShares());
        clickInRow(1, "copyButton");
        QCOMPARE(platform::clipboardText(), QStringLiteral("https://short.example/pdf"));
        QQuickItem *layer = item(QStringLiteral("historyToastLayer"));
        QTRY_VERIFY(layer->property("showing").toBool());
        QCOMPARE(layer->property("text").toString(), QStringLiteral("Link copied to clipboard."));
        QTRY_VERIFY(m_screen->shown(QStringLiteral("toast")));
    }

    void qrShowsTheRowsLinkInTheHomeScreensOverlay()
    {
        load(threeShares());
        clickInRow(2, "qrButton");
        QTRY_VERIFY(m_screen->shown(QStringLiteral("qrOverlay")));
        QCOMPARE(m_screen->text(QStringLiteral("qrLinkText")), QStringLiteral("https://short.example/txt"));
        QCOMPARE(m_screen->decodeQrInWindow(), QStringLiteral("https://short.example/txt"));

        // A tap beside the card hides it again.
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTRY_VERIFY(!m_screen->shown(QStringLiteral("qrOverlay")));
    }

    void deleteAsksFirstSayingWhatItDoes_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("says");
        QTest::newRow("release asset")
            << 0
            << QStringLiteral(
                   u"\u201choliday.iso\u201d will be deleted from the releases of someone/files for good");
        QTest::newRow("committed file")
            << 1 << QStringLiteral(u"The file stays in the repository\u2019s git history");
    }

    void deleteAsksFirstSayingWhatItDoes()
    {
        QFETCH(int, row);
        QFETCH(QString, says);
        load(threeShares());

        clickInRow(row, "deleteButton");
        QTRY_VERIFY(m_screen->shown(QStringLiteral("deleteConfirmation")));
        const QString text = m_screen->text(QStringLiteral("confirmationText"));
        QVERIFY2(text.contains(says), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("its link will stop working")), qPrintable(text));

        m_screen->click(QStringLiteral("cancelDeleteButton"));
        QTRY_VERIFY(!m_screen->shown(QStringLiteral("deleteConfirmation")));
        QCOMPARE(list()->property("count").toInt(), 3);
        QCOMPARE(rowText(row, "rowProblem"), QString());
    }

    // A history file is outside text too: what it says of a share never takes a delete elsewhere.
    void aDeleteThatWouldLeaveTheSharesPlaceIsRefusedOnItsRow_data()
    {
        QTest::addColumn<HistoryEntry>("entry");
        QTest::addColumn<QString>("reason");

        HistoryEntry climbing = threeShares().at(1);
        climbing.share.path = QStringLiteral("../../../bob/secret/contents/important.txt");
        HistoryEntry elsewhere = threeShares().at(1);
        elsewhere.share.repo = QStringLiteral("files/../../../user/keys");
        HistoryEntry noId = threeShares().at(0);
        noId.share.assetId = 0;
        QTest::newRow("a path that climbs out") << climbing
                                                << "Nothing was sent: the path has an empty, \".\" or \"..\" "
                                                   "part, a back-slash or a control character, which no file "
                                                   "Velmo shares has.";
        QTest::newRow("a repository that climbs out")
            << elsewhere
            << "Nothing was sent: the repository is not OWNER/NAME as GitHub names repositories.";
        QTest::newRow("an asset without an id")
            << noId << "Nothing was sent: the asset's id is not a number GitHub gave.";
    }

    void aDeleteThatWouldLeaveTheSharesPlaceIsRefusedOnItsRow()
    {
        QFETCH(HistoryEntry, entry);
        QFETCH(QString, reason);
        load({entry});
        clickInRow(0, "deleteButton");
        QTRY_VERIFY(m_screen->shown(QStringLiteral("deleteConfirmation")));
        m_screen->click(QStringLiteral("confirmDeleteButton"));

        QTRY_COMPARE(rowText(0, "rowProblem"), reason);
        QCOMPARE(list()->property("count").toInt(), 1);
        QCOMPARE(locator().get<HistoryService>().entries().size(), 1);
    }

    void aDeleteThatFailsKeepsTheRowWithItsReason()
    {
        load(threeShares());
        clickInRow(1, "deleteButton");
        QTRY_VERIFY(m_screen->shown(QStringLiteral("deleteConfirmation")));
        m_screen->click(QStringLiteral("confirmDeleteButton"));

        QTRY_VERIFY(!m_screen->shown(QStringLiteral("deleteConfirmation")));
        QTRY_COMPARE_WITH_TIMEOUT(
            rowText(1, "rowProblem"),
            QStringLiteral("GitHub could not be reached at 127.0.0.1: check the network "
                           "and GITHUB_API_BASE_URL."),
            20000);
        QCOMPARE(rowText(1, "rowName"), QStringLiteral("report.pdf + 2 files"));
        QCOMPARE(rowText(1, "rowDate"), QStringLiteral("3/2/24 9:30 AM"));
        QCOMPARE(list()->property("count").toInt(), 3);
        QCOMPARE(locator().get<HistoryService>().entries().size(), 3);
    }

    void rowsTellTheTimeLeftAndAnExpiredShareIsGreyedWithoutItsLink()
    {
        const QDateTime now = m_expiryClock->now();
        QList<HistoryEntry> shares = threeShares();
        shares[0].expiresAt = now.addSecs(3 * 3600 - 600);
        shares[1].expiresAt = now.addSecs(90);
        shares[2].expiresAt = now.addSecs(-3600);
        shares[2].deletedAt = shares[2].expiresAt;
        for (HistoryEntry &entry : shares)
            entry.share.expiresAt = entry.expiresAt;
        shares << kept(QStringLiteral("kept.txt"), 1, 10, QDateTime(QDate(2024, 1, 1), QTime(8, 0)), false,
                       QStringLiteral("https://short.example/kept"));
        load(shares);
        const testing::HistoryScreen page(*m_screen);
        const auto shown = [&](int at, const char *name) {
            QQuickItem *child = quick_support::findItem(page.row(at), QString::fromLatin1(name));
            return child && child->isVisible();
        };
        const auto nameColour = [&](int at) {
            return quick_support::findItem(page.row(at), QStringLiteral("rowName"))
                ->property("color")
                .value<QColor>();
        };

        QCOMPARE(rowText(0, "rowTimeLeft"), QStringLiteral("expires in 3 h"));
        QCOMPARE(rowText(1, "rowTimeLeft"), QStringLiteral("expires in 2 min"));
        QCOMPARE(rowText(2, "rowTimeLeft"), QStringLiteral("expired"));
        QVERIFY(!shown(3, "rowTimeLeft"));
        for (int at : {0, 1, 3})
            QVERIFY(shown(at, "copyButton") && shown(at, "qrButton") && nameColour(at) == QColor("white"));
        // An expired share's link is not handed out: no copy, no QR, its name greyed.
        QVERIFY(!shown(2, "copyButton") && !shown(2, "qrButton") && shown(2, "deleteButton"));
        QCOMPARE(nameColour(2), QColor(QStringLiteral("#73ffffff")));

        // Its time over, a share turns to expired at once, and a deletion that cannot go through
        // says why on its row. GitHub's address here answers nothing.
        ExpiryService &expiry = locator().get<ExpiryService>();
        expiry.start();
        m_expiryClock->advance(std::chrono::seconds(90));
        QCOMPARE(rowText(1, "rowTimeLeft"), QStringLiteral("expired"));
        QVERIFY(!shown(1, "copyButton") && !shown(1, "qrButton"));
        QCOMPARE(rowText(0, "rowTimeLeft"), QStringLiteral("expires in 3 h"));
        QTRY_COMPARE_WITH_TIMEOUT(rowText(1, "rowProblem"),
                                  QStringLiteral("could not be deleted: GitHub could not be reached at "
                                                 "127.0.0.1: check the network and GITHUB_API_BASE_URL."),
                                  20000);
        QVERIFY(shown(1, "rowProblem"));
        QCOMPARE(list()->property("count").toInt(), 4);
    }

    void aShareDeletedAsItExpiredOnlyLeavesTheList_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("says");
        QTest::newRow("release asset")
            << 0
            << QStringLiteral(u"“holiday.iso” expired and was deleted from the releases of "
                              u"someone/files for good. It will be taken off this list.");
        QTest::newRow("committed file")
            << 1
            << QStringLiteral(u"“report.pdf” expired and was deleted from someone/files. It "
                              u"will be taken off this list. The file stays in the repository’s git "
                              u"history, where anyone who can read the repository can still find it.");
    }

    void aShareDeletedAsItExpiredOnlyLeavesTheList()
    {
        QFETCH(int, row);
        QFETCH(QString, says);
        QList<HistoryEntry> shares = threeShares();
        for (HistoryEntry &entry : shares) {
            entry.expiresAt = m_expiryClock->now().addSecs(-60);
            entry.deletedAt = entry.expiresAt;
        }
        load(shares);

        clickInRow(row, "deleteButton");
        QTRY_VERIFY(m_screen->shown(QStringLiteral("deleteConfirmation")));
        QCOMPARE(m_screen->text(QStringLiteral("confirmationTitle")),
                 QStringLiteral("Remove from the list?"));
        QCOMPARE(m_screen->text(QStringLiteral("confirmationText")), says);
        m_screen->click(QStringLiteral("confirmDeleteButton"));
        // Nothing is asked of GitHub, whose address here answers nothing: the row goes at once.
        QTRY_COMPARE(list()->property("count").toInt(), 2);
        QCOMPARE(locator().get<HistoryService>().entries().size(), 2);
        for (const DeveloperLogEntry &entry : m_entries)
            QVERIFY2(entry.level != LogLevel::Error, qPrintable(entry.message));
    }
};

QTEST_MAIN(TestHistoryPage)
#include "tst_history_page.moc"
