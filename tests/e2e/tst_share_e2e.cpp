// SPDX-License-Identifier: MIT
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <cmath>

#include <memory>

#include "platform/clipboard.h"
#include "platform/os.h"
#include "services/logger.h"
#include "stand_in_server.h"
#include "support/archive_readers.h"
#include "support/home_screen.h"
#include "support/process_state.h"
#include "support/qml_warnings.h"
#include "support/stand_in_settings.h"
#include "support/test_http.h"
#include "ui/app/startup.h"

using platform::Os;
using testing::httpRequest;

namespace {

const QString kToken = QStringLiteral("ghp_e2eToken9f8e7d6c5b4a3");
const QString kOwner = QStringLiteral("e2e-owner");
const QString kRepo = QStringLiteral("e2e-files");

} // namespace

//! The whole program against the in-process stand-in, as a person uses it: the real start-up with
//! a real settings file, files dropped on its window, every phase and the link read off the screen,
//! the short link followed, the archive downloaded and read back by independent readers.
class TestShareE2E final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StandInServer> m_server;
    VelmoView m_view;
    std::unique_ptr<testing::HomeScreen> m_screen;
    std::unique_ptr<QTemporaryDir> m_files;
    QList<DeveloperLogEntry> m_entries;
    QStringList *m_phases = nullptr;

    //! The stand-in, a settings file pointing at it in the user's configuration folder, and the
    //! program started on it with the platform checks answering `os`.
    void startProgram(Os os = Os::Linux)
    {
        m_server = std::make_unique<StandInServer>();
        m_server->setToken(kToken);
        m_server->addRepository(kOwner, kRepo);
        QVERIFY(m_server->start());

        QVERIFY(testing::writeStandInSettings(*m_server, kToken, kOwner, kRepo));

        platform::setOsOverride(os);
        m_view = startVelmo();
        QVERIFY(m_view.window);
        QVERIFY(QTest::qWaitForWindowExposed(m_view.window));
        m_screen = std::make_unique<testing::HomeScreen>(m_view.window);
        // The share row, the link row, the QR overlay and the toast are made in the background once
        // the screen is up, so a person's first drop finds them in place.
        QTRY_VERIFY(m_screen->item("shareRow") && m_screen->item("linkRow") && m_screen->item("qrOverlay") &&
                    m_screen->item("toast"));
    }

    //! Writes a file of the test's own and gives its address as a drop carries it.
    QUrl writeFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(m_files->filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("could not write a fixture file");
        return QUrl::fromLocalFile(file.fileName());
    }

    void drop(const QList<QUrl> &urls) { m_screen->dropFiles(urls, QPoint(100, 400)); }

    [[nodiscard]] QRectF sceneRect(const char *name) const
    {
        const QQuickItem *it = m_screen->item(QString::fromLatin1(name));
        return it->mapRectToScene(QRectF(0, 0, it->width(), it->height()));
    }
    [[nodiscard]] static QString describe(const QRectF &rect)
    {
        return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
    }

    //! The done icon and a link on the screen.
    [[nodiscard]] bool linkShown() const
    {
        return m_screen->emblemShown() == QStringLiteral("doneIcon") && m_screen->shown("linkRow") &&
               !m_screen->text("linkText").isEmpty();
    }

    //! The bytes the stand-in stores at "owner/repo/path".
    [[nodiscard]] QByteArray stored(const QString &storedPath) const
    {
        const QStringList parts = storedPath.split(QLatin1Char('/'));
        return m_server->storedFile(parts[0], parts[1], parts.mid(2).join(QLatin1Char('/')))
            .value_or("<none>");
    }

private slots:
    void init()
    {
        testing::failOnQmlWarnings();
        m_files = std::make_unique<QTemporaryDir>();
        m_entries.clear();
        Logger::reset();
        Logger::setDeveloperLogSink([this](const DeveloperLogEntry &entry) { m_entries << entry; });
    }

    void cleanup()
    {
        m_phases = nullptr;
        m_screen.reset();
        m_view = {};
        m_server.reset();
        testing::resetProcessState();
    }

    void dropOnTheWindowSharesEveryByte()
    {
        startProgram();
        QByteArray random(5 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator generator(20240303);
        for (char &byte : random)
            byte = char(generator.bounded(256));
        const QList<QPair<QString, QByteArray>> files{
            {QStringLiteral("empty.dat"), QByteArray()},
            {QStringLiteral("random.bin"), random},
            {QStringLiteral(u"R\u00e9sum\u00e9 \u00fcber \u6587\u4ef6.txt"),
             QStringLiteral(u"h\u00e9llo \u2604\n").toUtf8()},
        };
        QList<QUrl> urls;
        QStringList paths;
        for (const auto &[name, bytes] : files) {
            urls << writeFile(name, bytes);
            paths << urls.constLast().toLocalFile();
        }

        drop(urls);
        QTRY_VERIFY_WITH_TIMEOUT(linkShown(), 60000);
        const QString fileName = m_screen->text("fileNameText");
        QVERIFY2(fileName.startsWith("empty_dat_"), qPrintable(fileName));

        const QUrl shortLink(m_screen->text("linkText"));
        QCOMPARE(shortLink.adjusted(QUrl::RemovePath), m_server->origin());
        const testing::HttpResult followed = httpRequest("GET", shortLink);
        QCOMPARE(followed.status, 302);
        const QUrl downloadUrl = QUrl::fromEncoded(followed.header("Location"));
        QVERIFY(downloadUrl.path().endsWith(u'/' + fileName));

        const testing::HttpResult download = httpRequest("GET", downloadUrl);
        QCOMPARE(download.status, 200);
        QTemporaryDir received;
        QFile archive(received.filePath(fileName));
        QVERIFY(archive.open(QIODevice::WriteOnly));
        archive.write(download.body);
        archive.close();

        const QList<ExpectedEntry> expected = ArchiveReaders::entriesOf(paths);
        QCOMPARE(ArchiveReaders::checkWithPython(archive.fileName(), expected), QStringList());
        QCOMPARE(ArchiveReaders::checkWithUnzip(archive.fileName(), expected), QStringList());

        for (const DeveloperLogEntry &entry : std::as_const(m_entries)) {
            QVERIFY(!entry.text.contains(kToken));
            QVERIFY(!entry.error.value_or(QString()).contains(kToken));
        }
    }

    void aDropSharesTheFilesInOrderAndEveryPhaseShows()
    {
        startProgram();
        // Incompressible and large enough that building its archive outlasts many frames, so the
        // screen shows every phase however fast the machine.
        QByteArray noise(8 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator generator(7);
        for (char &byte : noise)
            byte = char(generator.bounded(256));
        const QUrl second = writeFile(QStringLiteral("second.txt"), noise);
        const QUrl first = writeFile(QStringLiteral("first.txt"), "first file");
        QStringList phases;
        connect(m_screen->item("statusText"), SIGNAL(textChanged(QString)), this, SLOT(recordPhase()));
        m_phases = &phases;
        const auto stopRecording = qScopeGuard([this] { m_phases = nullptr; });

        drop({second, first});
        QCOMPARE(m_screen->item("homePage")->property("isDragging").toBool(), false);
        QTRY_VERIFY_WITH_TIMEOUT(linkShown(), 30000);
        // The recorder takes the last text a turn of the event loop after the link shows.
        QTRY_COMPARE(phases, QStringList({"Processing.", "Uploading.", "Tap to share files."}));
        m_phases = nullptr;
        const QStringList storedPaths = m_server->storedPaths();
        QCOMPARE(storedPaths.size(), 1);
        QVERIFY2(QFileInfo(storedPaths.first()).fileName().startsWith(QStringLiteral("second_txt_")),
                 qPrintable(storedPaths.first()));
        const QString link = m_screen->text("linkText");
        QVERIFY2(link.startsWith(QStringLiteral("http")), qPrintable(link));
        QCOMPARE(m_screen->text("fileNameText"), QFileInfo(storedPaths.first()).fileName());

        // The archive holds the files in the order they were dropped.
        QTemporaryDir folder;
        QFile archive(QDir(folder.path()).filePath(QStringLiteral("shared.zip")));
        QVERIFY(archive.open(QIODevice::WriteOnly));
        archive.write(stored(storedPaths.first()));
        archive.close();
        QCOMPARE(
            ArchiveReaders::checkWithUnzip(
                archive.fileName(), ArchiveReaders::entriesOf({second.toLocalFile(), first.toLocalFile()})),
            QStringList());

        m_screen->click("copyCard");
        QCOMPARE(platform::clipboardText(), link);
        QVERIFY(m_screen->toastShowing());
    }

    void aDropDuringARunStartsASecondRun()
    {
        startProgram(Os::Windows);
        StandInFault slow;
        slow.delayMs = 1500;
        slow.times = 1;
        m_server->setFault(StandInServer::Service::GitHub, slow);
        const QUrl a = writeFile(QStringLiteral("a.txt"), "a");
        const QUrl b = writeFile(QStringLiteral("b.txt"), "b");

        QObject *notifier = m_screen->item("homePage")->property("shareState").value<QObject *>();
        QSignalSpy finished(notifier, SIGNAL(notified()));

        drop({a});
        QTRY_COMPARE_WITH_TIMEOUT(m_screen->text("statusText"), QStringLiteral("Uploading."), 10000);
        drop({b});
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 2, 20000);
        QCOMPARE(m_server->storedPaths().size(), 2);
        QCOMPARE(m_screen->emblemShown(), QStringLiteral("doneIcon"));
        QStringList names;
        for (const QString &path : m_server->storedPaths())
            names << QFileInfo(path).fileName().left(6);
        names.sort();
        QCOMPARE(names, QStringList({"a_txt_", "b_txt_"}));
    }

    void aFailedShareEndsIdleWithAToastAndTheNextSucceeds()
    {
        startProgram();
        StandInFault refused;
        refused.status = 403;
        refused.message = QStringLiteral("Resource not accessible by integration");
        m_server->setFault(StandInServer::Service::GitHub, refused);
        const QUrl file = writeFile(QStringLiteral("notes.md"), "# notes");

        drop({file});
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->toastShowing(), 20000);
        const QString message = m_screen->text("toastText");
        QVERIFY2(message.startsWith(QStringLiteral("Sharing failed: ")), qPrintable(message));
        QVERIFY2(message.size() > QStringLiteral("Sharing failed: ").size(), qPrintable(message));
        QVERIFY(!message.contains(kToken));
        QCOMPARE(m_screen->item("toastIcon")->property("name").toString(), QStringLiteral("error"));
        QCOMPARE(m_screen->item("toastText")->property("lineCount").toInt(), 1);
        // Idle again: the idle text, the logo, no progress.
        QCOMPARE(m_screen->text("statusText"), QStringLiteral("Tap to share files."));
        QCOMPARE(m_screen->emblemShown(), QStringLiteral("logo"));
        QVERIFY(!m_screen->shown("shareRow"));
        QTRY_VERIFY_WITH_TIMEOUT(!m_screen->toastShowing(), 10000);

        m_server->clearFaults();
        drop({file});
        QTRY_VERIFY_WITH_TIMEOUT(linkShown(), 20000);
    }

    // A short link, and the long download address a failed shortening leaves, at the smallest
    // window and a large one: the row and the QR overlay keep inside the window, and the whole link
    // is what the code says and the clipboard gets.
    void aLinkOfAnyLengthFitsTheScreen_data()
    {
        QTest::addColumn<Os>("os");
        QTest::addColumn<int>("linkLength");
        QTest::addColumn<QSize>("size");
        for (const Os os : {Os::Linux, Os::Windows}) {
            for (const int length : {27, 300}) {
                for (const QSize size : {QSize(720, 512), QSize(1280, 800)}) {
                    QTest::addRow("%s %d characters %dx%d", os == Os::Linux ? "linux" : "windows", length,
                                  size.width(), size.height())
                        << os << length << size;
                }
            }
        }
    }

    void aLinkOfAnyLengthFitsTheScreen()
    {
        QFETCH(Os, os);
        QFETCH(int, linkLength);
        QFETCH(QSize, size);
        startProgram(os);
        QString name = QStringLiteral("notes");
        if (linkLength > 27) {
            // The shortener fails, so the link is the download address:
            // ORIGIN/raw/OWNER/REPO/main/FOLDER/NAME_RANDOM.zip, as long as the name makes it.
            m_server->setFault(StandInServer::Service::Shortener,
                               *StandInFault::fromQuery(QUrlQuery("status=500"), nullptr));
            const int fixed = int(m_server->origin().toString().size()) + 5 + int(kOwner.size()) + 1 +
                              int(kRepo.size()) + 6 + 15 + 1 + 1 + 15 + 4;
            name = QString(linkLength - fixed, QLatin1Char('n'));
        }
        m_view.window->resize(size);
        QTRY_COMPARE(m_view.window->size(), size);

        drop({writeFile(name, "a file with a name of some length")});
        QTRY_VERIFY_WITH_TIMEOUT(linkShown(), 30000);
        const QString link = m_screen->text("linkText");
        QCOMPARE(link.size(), linkLength);
        QVERIFY2(link.startsWith(m_server->origin().toString()), qPrintable(link));
        const QRectF window(QPointF(0, 0), QSizeF(size));

        // The row keeps 16 px from each side, its QR card inside and live.
        (void)m_view.window->grabWindow();
        const QRectF copyCard = sceneRect("copyCard");
        const QRectF qrCard = sceneRect("qrCard");
        QVERIFY2(window.adjusted(16, 0, -16, 0).contains(copyCard.united(qrCard)),
                 qPrintable(describe(copyCard.united(qrCard))));
        QCOMPARE(m_screen->item("linkText")->property("truncated").toBool(), linkLength > 27);
        m_screen->click("qrCard");
        QVERIFY(m_screen->shown("qrOverlay"));

        // The overlay's card inside the window, the box centred in it and in the window, the code
        // and the text under it within the card.
        (void)m_view.window->grabWindow();
        const QRectF card = sceneRect("qrOverlayCard");
        const QRectF box = sceneRect("qrBox");
        QVERIFY2(window.contains(card), qPrintable(describe(card)));
        QVERIFY(card.contains(sceneRect("qrLinkText")) && box.contains(sceneRect("qrCode")));
        // Centred to the pixel (the layout places the card on whole pixels).
        QVERIFY2(std::abs(box.center().x() - card.center().x()) < 0.01,
                 qPrintable(describe(box) + " in " + describe(card)));
        QVERIFY2(std::abs(box.center().x() - window.center().x()) <= 0.5, qPrintable(describe(box)));
        QVERIFY2(std::abs(card.center().y() - window.center().y()) <= 0.5, qPrintable(describe(card)));
        QCOMPARE(m_screen->decodeQrInWindow(), link);

        // Closed by a tap beside the card; the copy takes the whole link.
        QTest::mouseClick(m_view.window, Qt::LeftButton, Qt::NoModifier, QPoint(8, size.height() - 8));
        QVERIFY(!m_screen->shown("qrOverlay"));
        m_screen->click("copyCard");
        QCOMPARE(platform::clipboardText(), link);
    }

public slots:
    //! Not a test: collects the bubble's texts while a share runs, as the next frame would show
    //! them (a text replaced within the same turn of the event loop is never drawn).
    void recordPhase()
    {
        QTimer::singleShot(0, this, [this] {
            if (!m_phases)
                return;
            const QString now = m_screen->text("statusText");
            if (m_phases->isEmpty() || m_phases->constLast() != now)
                *m_phases << now;
        });
    }
};

QTEST_MAIN(TestShareE2E)
#include "tst_share_e2e.moc"
