// SPDX-License-Identifier: MIT
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>

#include "app/startup.h"
#include "platform/clipboard.h"
#include "platform/os.h"
#include "services/file_service.h"
#include "services/github_errors.h"
#include "services/history_service.h"
#include "services/locator.h"
#include "services/logger.h"
#include "stand_in_server.h"
#include "support/archive_readers.h"
#include "support/fake_file_dialog.h"
#include "support/folder_fixture.h"
#include "support/home_screen.h"
#include "support/process_state.h"
#include "support/qml_warnings.h"
#include "support/stand_in_settings.h"
#include "support/test_http.h"

using platform::Os;
using testing::httpRequest;

Q_DECLARE_METATYPE(StandInRepository)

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

    //! The stand-in, a settings file pointing at it in the user's configuration folder (with
    //! `moreSettings` first, whose keys win), and the program started on it with the platform
    //! checks answering `os`.
    void startProgram(Os os = Os::Linux, const QString &moreSettings = QString(),
                      const StandInRepository &repository = {})
    {
        m_server = std::make_unique<StandInServer>();
        m_server->setToken(kToken);
        m_server->addRepository(kOwner, kRepo, repository);
        QVERIFY(m_server->start());

        QVERIFY(testing::writeStandInSettings(*m_server, kToken, kOwner, kRepo, moreSettings));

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

    //! A file of incompressible bytes, so its archive is as large as it.
    QUrl writeNoise(const QString &name, int size, std::uint32_t seed)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        for (char &byte : bytes) {
            seed = seed * 1664525u + 1013904223u;
            byte = char(seed >> 24);
        }
        return writeFile(name, bytes);
    }

    void setFault(StandInServer::Service service, const QString &query)
    {
        QString problem;
        const std::optional<StandInFault> fault = StandInFault::fromQuery(QUrlQuery(query), &problem);
        QVERIFY2(fault, qPrintable(problem));
        m_server->setFault(service, *fault);
    }

    [[nodiscard]] QObject *notifier() const
    {
        return m_screen->item("homePage")->property("notifier").value<QObject *>();
    }

    //! The log entries at error level.
    [[nodiscard]] QStringList errorsLogged() const
    {
        QStringList errors;
        for (const DeveloperLogEntry &entry : m_entries) {
            if (entry.level == LogLevel::Error)
                errors << entry.message;
        }
        return errors;
    }

    //! Where the short link on the screen leads.
    [[nodiscard]] QString linkTarget() const
    {
        return QString::fromUtf8(httpRequest("GET", QUrl(m_screen->text("linkText"))).header("Location"));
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

    void aDroppedFolderIsSharedWithItsTree()
    {
#ifdef Q_OS_WIN
        QSKIP("The folder's fixture holds links, pipes and a socket as POSIX makes them");
#else
        startProgram();
        const testing::FolderFixture fixture = testing::writeFolderFixture(m_files->path());

        drop({QUrl::fromLocalFile(fixture.folder)});
        QTRY_VERIFY_WITH_TIMEOUT(linkShown(), 60000);
        const QString fileName = m_screen->text("fileNameText");
        QVERIFY2(fileName.startsWith("Project_"), qPrintable(fileName));
        // What the folder held that cannot be shared as a file is said once the link is there.
        QTRY_VERIFY(m_screen->toastShowing());
        QCOMPARE(m_screen->text("toastText"),
                 QStringLiteral("1 link that points outside the folder, 1 link that points nowhere, 3 links "
                                "that go round in a loop, 2 pipes, 1 socket and the folder's .git folder "
                                "were left out."));
        QCOMPARE(m_screen->item("toastIcon")->property("name").toString(), QStringLiteral("error"));

        const testing::HttpResult download = httpRequest("GET", QUrl::fromEncoded(linkTarget().toUtf8()));
        QCOMPARE(download.status, 200);
        QTemporaryDir received;
        QFile archive(received.filePath(fileName));
        QVERIFY(archive.open(QIODevice::WriteOnly));
        archive.write(download.body);
        archive.close();
        QCOMPARE(ArchiveReaders::unpackedByUnzip(archive.fileName(), fixture.entries), QStringList());
        QCOMPARE(ArchiveReaders::checkWith7Zip(archive.fileName(), fixture.entries), QStringList());

        // The newest share of the history.
        const QList<HistoryEntry> &kept = locator().get<HistoryService>().entries();
        QVERIFY(!kept.isEmpty());
        QCOMPARE(kept.first().archiveName, fileName);
        QCOMPARE(kept.first().firstFileName, QStringLiteral("Project"));
        QCOMPARE(kept.first().folderFiles, qint64(fixture.files));
#endif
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

    void theBarShowsThePartSentWhileAThrottledUploadRuns()
    {
        startProgram(Os::Linux, QStringLiteral("GITHUB_CONTENTS_MAX_MB=0"));
        // 5 MiB/s through the uploads origin, and a moment more for GitHub's answer. The archive is
        // large beside what the system's socket buffers take in at once (about 2 MiB on loopback,
        // counted as sent by the network layer), so the bar's last part before the sweep is near 1.
        setFault(StandInServer::Service::Uploads, QStringLiteral("throttle=5120&delay=800"));
        const QUrl file = writeNoise(QStringLiteral("film.mov"), 40 << 20, 11);
        // The stand-in shares this thread with the screen: it keeps no second copy of the upload.
        m_server->setRecordBodies(false);

        struct Frame
        {
            QString status;
            double value;
            bool sweeping;
            bool linkShown;
        };
        QList<Frame> frames;
        connect(m_view.window, &QQuickWindow::frameSwapped, m_view.window, [&] {
            const QQuickItem *bar = m_screen->item("fileProgressBar");
            frames.append({m_screen->text("statusText"), bar->property("value").toDouble(),
                           bar->property("sweeping").toBool(), linkShown()});
        });

        drop({file});
        QTRY_VERIFY_WITH_TIMEOUT(linkShown(), 60000);
        // The link is in the items before a frame shows it.
        QTRY_VERIFY(frames.last().linkShown);
        disconnect(m_view.window, &QQuickWindow::frameSwapped, m_view.window, nullptr);

        // While the bytes go: the part sent, never going back, up to all of it.
        QList<double> parts;
        qsizetype lastPart = -1;
        for (qsizetype i = 0; i < frames.size(); ++i) {
            if (frames[i].status == u"Uploading." && !frames[i].sweeping && frames[i].value >= 0) {
                if (!parts.isEmpty())
                    QVERIFY2(frames[i].value >= parts.last(), "the bar went back");
                parts << frames[i].value;
                lastPart = i;
            }
        }
        QVERIFY2(parts.size() >= 10, qPrintable(QString::number(parts.size())));
        QVERIFY2(std::adjacent_find(parts.cbegin(), parts.cend(), std::not_equal_to<>()) != parts.cend(),
                 "the bar never moved");
        QVERIFY2(parts.last() > 0.9, qPrintable(QString::number(parts.last())));
        const QObject *shown = m_screen->item("homePage")->property("share").value<QObject *>();
        QCOMPARE(shown->property("progress").toDouble(), -1.0);
        // All of it out and GitHub still answering: the sweep, on screen before the link.
        qsizetype sweepFrames = 0;
        qsizetype firstLink = frames.size();
        for (qsizetype i = lastPart + 1; i < frames.size(); ++i) {
            if (frames[i].linkShown) {
                firstLink = std::min(firstLink, i);
                continue;
            }
            if (firstLink == frames.size() && frames[i].status == u"Uploading." && frames[i].sweeping)
                ++sweepFrames;
        }
        QVERIFY2(sweepFrames >= 3, qPrintable(QString::number(sweepFrames)));
        QVERIFY(firstLink < frames.size());
        QCOMPARE(m_server->storedAssets().size(), 1);
    }

    void aCancelReturnsToIdleAndTheNextShareWorks_data()
    {
        QTest::addColumn<bool>("whileSending");
        QTest::addColumn<bool>("byKey");
        QTest::newRow("escape while building") << false << true;
        QTest::newRow("button while building") << false << false;
        QTest::newRow("escape while sending") << true << true;
        QTest::newRow("button while sending") << true << false;
    }

    void aCancelReturnsToIdleAndTheNextShareWorks()
    {
        QFETCH(bool, whileSending);
        QFETCH(bool, byKey);

        startProgram(Os::Linux, QStringLiteral("GITHUB_CONTENTS_MAX_MB=0"));
        setFault(StandInServer::Service::Uploads, QStringLiteral("throttle=512"));
        const QUrl file = writeNoise(QStringLiteral("big.bin"), 24 << 20, 3);
        const QDir temporary(QStandardPaths::writableLocation(QStandardPaths::TempLocation));
        const QStringList archivesBefore = temporary.entryList({QStringLiteral("big_bin_*.zip")});

        drop({file});
        if (whileSending)
            QTRY_VERIFY_WITH_TIMEOUT(m_screen->item("fileProgressBar")->property("value").toDouble() > 0,
                                     30000);
        else
            QCOMPARE(m_screen->text("statusText"), QStringLiteral("Processing."));
        if (byKey) {
            QTest::keyClick(m_view.window, Qt::Key_Escape);
        } else {
            // Pressed where it stands on the screen, right of the row.
            m_screen->click(QStringLiteral("cancelButton"));
        }

        QTRY_VERIFY_WITH_TIMEOUT(m_screen->toastShowing(), 20000);
        QCOMPARE(m_screen->text("toastText"), QStringLiteral("Sharing cancelled."));
        QCOMPARE(m_screen->text("statusText"), QStringLiteral("Tap to share files."));
        QCOMPARE(m_screen->emblemShown(), QStringLiteral("logo"));
        QVERIFY(!m_screen->shown("shareRow"));
        QCOMPARE(errorsLogged(), QStringList());
        QVERIFY(m_server->storedAssets().isEmpty());
        // The archive whose build was stopped is gone; a finished one stays, as any other.
        const QStringList archives = temporary.entryList({QStringLiteral("big_bin_*.zip")});
        QCOMPARE(archives.size() - archivesBefore.size(), whileSending ? 1 : 0);

        m_server->clearFaults();
        drop({writeFile(QStringLiteral("next.txt"), "next")});
        QTRY_VERIFY_WITH_TIMEOUT(linkShown(), 20000);
        QVERIFY(linkTarget().contains(QStringLiteral("/next_txt_")));
    }

    void theNewestShareOwnsTheScreen_data()
    {
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("duringBuilding");
        QTest::addColumn<QString>("githubFault");
        QTest::addColumn<QString>("uploadsFault");
        QTest::addColumn<QString>("olderFailure");
        QTest::addColumn<bool>("olderShownAgain");

        // The small file is committed, the large one goes as a release asset, each answer timed
        // on its own.
        const QString put = QStringLiteral("&request=PUT /repos");
        QTest::newRow("a drop during an upload, the older ends first")
            << "drop" << false << "delay=800" + put << "delay=2500" << QString() << false;
        // Long enough for the newer archive's whole upload on a slow machine, sanitizers and all.
        QTest::newRow("a drop during an upload, the newer ends first")
            << "drop" << false << "delay=10000" + put << QString() << QString() << true;
        QTest::newRow("a tap during an upload")
            << "tap" << false << "delay=800" + put << "delay=2500" << QString() << false;
        // Long enough for the older one's 24 MB to be built and sent first on a slow machine (Wine
        // on two cores took more than 2 s).
        QTest::newRow("a drop during building")
            << "drop" << true << "delay=10000" + put << QString() << QString() << false;
        QTest::newRow("the older fails")
            << "drop" << false << "status=500&delay=800" + put << "delay=2500"
            << "Sharing failed: GitHub is having trouble (500): try again in a while." << false;
    }

    void theNewestShareOwnsTheScreen()
    {
        QFETCH(QString, second);
        QFETCH(bool, duringBuilding);
        QFETCH(QString, githubFault);
        QFETCH(QString, uploadsFault);
        QFETCH(QString, olderFailure);
        QFETCH(bool, olderShownAgain);

        startProgram(Os::Linux, QStringLiteral("GITHUB_CONTENTS_MAX_MB=1"));
        setFault(StandInServer::Service::GitHub, githubFault);
        if (!uploadsFault.isEmpty())
            setFault(StandInServer::Service::Uploads, uploadsFault);
        const QUrl small = writeFile(QStringLiteral("small.txt"), "small");
        // Building a large one takes a while, so the other drop comes while it is being built.
        const QUrl large = writeNoise(QStringLiteral("large.bin"), duringBuilding ? 24 << 20 : 3 << 20, 9);
        const QUrl older = duringBuilding ? large : small;
        const QUrl newer = duringBuilding ? small : large;
        QSignalSpy finished(notifier(), SIGNAL(notified()));
        QSignalSpy failed(notifier(), SIGNAL(failed(QString)));

        drop({older});
        if (!duringBuilding)
            QTRY_COMPARE_WITH_TIMEOUT(m_screen->text("statusText"), QStringLiteral("Uploading."), 20000);
        else
            QCOMPARE(m_screen->text("statusText"), QStringLiteral("Processing."));

        struct Frame
        {
            QString status;
            bool shareRow;
            QString fileName;
            bool linkShown;
            QString link;
            QString toast;
        };
        QList<Frame> frames;
        connect(m_view.window, &QQuickWindow::frameSwapped, m_view.window, [&] {
            frames.append({m_screen->text("statusText"), m_screen->shown("shareRow"),
                           m_screen->text("fileNameText"), linkShown(), m_screen->text("linkText"),
                           m_screen->toastShowing() ? m_screen->text("toastText") : QString()});
        });
        if (second == u"tap") {
            auto dialog = std::make_unique<testing::FakeFileDialog>();
            dialog->answer(QStringList{newer.toLocalFile()});
            locator().get<FileService>().setFileDialog(std::move(dialog));
            m_screen->click(QStringLiteral("tapSquare"));
            // The pointer leaves the square, whose hover would show the drop emblem over the link.
            QTest::mouseMove(m_view.window, QPoint(2, m_view.window->height() - 2));
        } else {
            drop({newer});
        }
        QTRY_VERIFY_WITH_TIMEOUT(finished.count() + failed.count() == 2, 30000);
        // Both ended is not yet both shown: the frame that takes the share row away may still be
        // to come after the newer link's frames.
        QTRY_VERIFY(!frames.isEmpty() && frames.last().linkShown && !frames.last().shareRow);
        disconnect(m_view.window, &QQuickWindow::frameSwapped, m_view.window, nullptr);

        // Until the newer share's link, the screen showed the newer share at work, nothing else.
        // When the older share was still at work then, it showed again beside that link, until
        // its own link took the place.
        const QString link = frames.last().link;
        QString newerLink;
        bool failureShown = false;
        for (const Frame &frame : std::as_const(frames)) {
            failureShown = failureShown || frame.toast == olderFailure;
            if (frame.linkShown && frame.shareRow) {
                QVERIFY(olderShownAgain);
                newerLink = frame.link;
                QCOMPARE(frame.status, QStringLiteral("Uploading."));
                QVERIFY2(frame.fileName.startsWith(QStringLiteral("small_txt_")), qPrintable(frame.fileName));
                continue;
            }
            if (frame.linkShown) {
                QCOMPARE(frame.link, link);
                QCOMPARE(frame.status, QStringLiteral("Tap to share files."));
                continue;
            }
            QVERIFY(newerLink.isEmpty());
            QVERIFY2(frame.status == u"Processing." || frame.status == u"Uploading.",
                     qPrintable(frame.status));
            QVERIFY(frame.shareRow);
        }
        if (olderShownAgain) {
            QVERIFY(!newerLink.isEmpty() && newerLink != link);
            QVERIFY(QString::fromUtf8(httpRequest("GET", QUrl(newerLink)).header("Location"))
                        .contains(QStringLiteral("/large_bin_")));
            QVERIFY(linkTarget().contains(QStringLiteral("/small_txt_")));
        } else {
            QVERIFY(linkTarget().contains(newer == small ? QStringLiteral("/small_txt_")
                                                         : QStringLiteral("/large_bin_")));
        }
        // The older share ended its own way: a link for the history, or its failure told.
        QCOMPARE(failed.count(), olderFailure.isEmpty() ? 0 : 1);
        if (!olderFailure.isEmpty())
            QVERIFY2(failureShown, "the older share's failure was not shown");
        QCOMPARE(m_server->storedPaths().size() + m_server->storedAssets().size(),
                 olderFailure.isEmpty() ? 2 : 1);
    }

    // The close button and Escape stop every share of the window: two that send at once, or the
    // older one alone, shown again once the newer has its link.
    void aCancelStopsEveryShareOfTheWindow_data()
    {
        QTest::addColumn<bool>("newerEndsFirst");
        QTest::addColumn<bool>("byKey");
        QTest::newRow("both sending, escape") << false << true;
        QTest::newRow("both sending, the close button") << false << false;
        QTest::newRow("the older after the newer's link, escape") << true << true;
        QTest::newRow("the older after the newer's link, the close button") << true << false;
    }

    void aCancelStopsEveryShareOfTheWindow()
    {
        QFETCH(bool, newerEndsFirst);
        QFETCH(bool, byKey);
        // Release assets sent slowly; with a newer share that ends first, that one is committed.
        startProgram(Os::Linux, newerEndsFirst ? QStringLiteral("GITHUB_CONTENTS_MAX_MB=1")
                                               : QStringLiteral("GITHUB_CONTENTS_MAX_MB=0"));
        setFault(StandInServer::Service::Uploads, QStringLiteral("throttle=64"));
        QSignalSpy cancelled(notifier(), SIGNAL(cancelled()));

        drop({writeNoise(QStringLiteral("older.bin"), 2 << 20, 5)});
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->item("fileProgressBar")->property("value").toDouble() > 0, 30000);
        drop({newerEndsFirst ? writeFile(QStringLiteral("newer.txt"), "newer")
                             : writeNoise(QStringLiteral("newer.bin"), 2 << 20, 6)});
        if (newerEndsFirst) {
            // The newer share's link, and the older one at work again under it, with its cancel.
            QTRY_VERIFY_WITH_TIMEOUT(linkShown(), 20000);
            QVERIFY(m_screen->shown("shareRow"));
            QVERIFY(m_screen->text("fileNameText").startsWith(QStringLiteral("older_bin_")));
            QCOMPARE(m_screen->text("statusText"), QStringLiteral("Uploading."));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(
                m_screen->text("fileNameText").startsWith(QStringLiteral("newer_bin_")) &&
                    m_screen->item("fileProgressBar")->property("value").toDouble() > 0,
                30000);
        }
        const QString newerLink = newerEndsFirst ? m_screen->text("linkText") : QString();

        if (byKey)
            QTest::keyClick(m_view.window, Qt::Key_Escape);
        else
            m_screen->click(QStringLiteral("cancelButton"));
        QTRY_COMPARE_WITH_TIMEOUT(cancelled.count(), newerEndsFirst ? 1 : 2, 20000);
        QVERIFY(m_screen->toastShowing());
        QCOMPARE(m_screen->text("toastText"), QStringLiteral("Sharing cancelled."));
        QCOMPARE(m_screen->text("statusText"), QStringLiteral("Tap to share files."));
        QVERIFY(!m_screen->shown("shareRow"));
        QCOMPARE(errorsLogged(), QStringList());
        // No asset reached GitHub; the newer share that had ended keeps its link on the screen.
        QVERIFY(m_server->storedAssets().isEmpty());
        QCOMPARE(m_server->storedPaths().size(), newerEndsFirst ? 1 : 0);
        if (newerEndsFirst) {
            QVERIFY(linkShown());
            QCOMPARE(m_screen->text("linkText"), newerLink);
        } else {
            QCOMPARE(m_screen->emblemShown(), QStringLiteral("logo"));
        }
        // Nothing is left running: no more ends come.
        QTest::qWait(500);
        QCOMPARE(cancelled.count(), newerEndsFirst ? 1 : 2);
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
        // GitHub's words with what to do about them: wrapped, never more than two lines.
        const int lines = m_screen->item("toastText")->property("lineCount").toInt();
        QVERIFY2(lines >= 1 && lines <= 2, qPrintable(QString::number(lines)));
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

    void eachFailureReadsAsAPersonActsOnIt_data()
    {
        QTest::addColumn<QString>("settingsLine");
        QTest::addColumn<StandInRepository>("repository");
        QTest::addColumn<QString>("serverToken");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("words");

        const StandInRepository usual;
        const QString put = QStringLiteral("&request=PUT /repos");
        const qint64 reset = 1893456000;
        QTest::newRow("401") << QString() << usual << "another-token" << QString()
                             << "GitHub does not accept the token: check GITHUB_TOKEN.";
        QTest::newRow("404 repository")
            << "GITHUB_REPO_NAME=missing" << usual << QString() << QString()
            << "Repository e2e-owner/missing not found: check GITHUB_USERNAME and GITHUB_REPO_NAME, and that "
               "GITHUB_TOKEN can see it.";
        QTest::newRow("403 repository without push")
            << QString() << StandInRepository{false, false, false} << QString() << QString()
            << "The token cannot write to e2e-owner/e2e-files: check GITHUB_TOKEN's access to it.";
        QTest::newRow("403 on the upload")
            << QString() << usual << QString()
            << "status=403&message=Resource not accessible by integration" + put
            << "The token cannot write to e2e-owner/e2e-files: check GITHUB_TOKEN's access to it. GitHub "
               "says: "
               "Resource not accessible by integration";
        QTest::newRow("403 rate limit")
            << QString() << usual << QString()
            << "status=403&header=X-RateLimit-Remaining: 0&header=X-RateLimit-Reset: " +
                   QString::number(reset)
            << "GitHub's rate limit: try again after " +
                   QDateTime::fromSecsSinceEpoch(reset).toString("HH:mm") + ".";
        QTest::newRow("429 retry-after") << QString() << usual << QString() << "status=429&retry-after=60"
                                         << "GitHub's rate limit: try again in 60 s.";
        QTest::newRow("409") << QString() << usual << QString() << "status=409&message=is at 3d2e1f" + put
                             << "GitHub says: is at 3d2e1f";
        QTest::newRow("422") << QString() << usual << QString()
                             << "status=422&message=Invalid request.\n\npath is not valid" + put
                             << "GitHub says: Invalid request. path is not valid";
        QTest::newRow("413") << QString() << usual << QString() << "status=413" + put
                             << "Too large for GitHub: SIZE refused (limit 100 MiB, less in practice); lower "
                                "GITHUB_CONTENTS_MAX_MB to send it as a release asset.";
        QTest::newRow("502") << QString() << usual << QString() << "status=502&body=<html>Unicorn</html>"
                             << "GitHub is having trouble (502): try again in a while.";
        QTest::newRow("connection dropped")
            << QString() << usual << QString() << "close=1" + put
            << "The connection to GitHub dropped: check the network and try again.";
        QTest::newRow("no such host")
            << "GITHUB_API_BASE_URL=http://velmo-test.invalid" << usual << QString() << QString()
            << "GitHub's address velmo-test.invalid was not found: check the network and "
               "GITHUB_API_BASE_URL.";
        QTest::newRow("no TLS") << "GITHUB_API_BASE_URL=https://127.0.0.1:PORT" << usual << QString()
                                << QString()
                                << "No secure connection to 127.0.0.1: check the network (a proxy or a wrong "
                                   "system clock can cause this).";
    }

    void eachFailureReadsAsAPersonActsOnIt()
    {
        QFETCH(QString, settingsLine);
        QFETCH(StandInRepository, repository);
        QFETCH(QString, serverToken);
        QFETCH(QString, fault);
        QFETCH(QString, words);
        if (settingsLine.contains(u"https") && platform::runsUnderWine())
            QSKIP("Wine's schannel, over GnuTLS, takes about a minute to give up a TLS greeting answered in "
                  "plain HTTP, past this wait; the row runs on Windows itself");

        // For the row that wants TLS: a port that answers the TLS greeting in plain HTTP and stays
        // open, as a captive portal or a misconfigured proxy does; the handshake fails on it.
        QTcpServer plain;
        if (settingsLine.contains(u"PORT")) {
            QVERIFY(plain.listen(QHostAddress::LocalHost));
            connect(&plain, &QTcpServer::newConnection, &plain, [&plain] {
                while (QTcpSocket *socket = plain.nextPendingConnection()) {
                    connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                        socket->readAll();
                        socket->write("HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n");
                    });
                }
            });
            settingsLine.replace(QStringLiteral("PORT"), QString::number(plain.serverPort()));
        }
        startProgram(Os::Linux, settingsLine, repository);
        if (!serverToken.isEmpty())
            m_server->setToken(serverToken);
        if (!fault.isEmpty())
            setFault(StandInServer::Service::GitHub, fault);

        drop({writeFile(QStringLiteral("notes.md"), "# notes\n")});
        QTRY_VERIFY_WITH_TIMEOUT(m_screen->toastShowing(), 30000);
        const QString archive = QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation))
                                    .filePath(m_screen->text("fileNameText"));
        words.replace(QStringLiteral("SIZE"), GithubErrors::formatSize(QFileInfo(archive).size()));
        QCOMPARE(m_screen->text("toastText"), "Sharing failed: " + words);
        QCOMPARE(m_screen->text("statusText"), QStringLiteral("Tap to share files."));
        QVERIFY(m_server->storedPaths().isEmpty());
    }

    void aPrivateRepositoryIsSharedWithItsLongLinkAndANotice()
    {
        startProgram(Os::Linux, QString(), StandInRepository{true, true, false});
        const QString usual = m_screen->text("notice");
        drop({writeFile(QStringLiteral("secret.txt"), "secret")});
        QTRY_VERIFY_WITH_TIMEOUT(linkShown(), 20000);

        const QUrl link(m_screen->text("linkText"));
        QVERIFY2(link.path().startsWith("/raw/e2e-owner/e2e-files/main/") &&
                     link.query().startsWith("token="),
                 qPrintable(link.toString()));
        QVERIFY(m_server->requestsTo(StandInServer::Service::Shortener).isEmpty());
        // The long link itself downloads the archive, while its token lasts.
        const QByteArray downloaded = httpRequest("GET", link).body;
        QVERIFY(downloaded.startsWith("PK\x03\x04"));
        QCOMPARE(downloaded, stored(m_server->storedPaths().first()));
        QCOMPARE(
            m_screen->text("notice"),
            QStringLiteral("This repository is private: its links stop working for others within minutes. "
                           "Velmo deletes the file in 15 hours."));
        QVERIFY(m_screen->text("notice") != usual);
        // The address's own token reaches no log line.
        const QString token = QUrlQuery(link.query()).queryItemValue(QStringLiteral("token"));
        for (const DeveloperLogEntry &entry : std::as_const(m_entries))
            QVERIFY(!entry.message.contains(token) && !entry.text.contains(token));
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
