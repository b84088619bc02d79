// SPDX-License-Identifier: MIT
// Writes a PNG of every state of the home screen, of the setup page and of the history, drawn by the real
// application view, for a person to look at: velmo_screenshots <folder> <platform>, where the platform
// ("linux", "windows", "macos") picks the look and starts every file name. Besides the states, a link
// as long as a failed shortening leaves it (row and QR overlay), one too long for any QR code (row and
// QR overlay), an older share still sending beside a newer one's link, a failure whose reason takes
// two lines, and on Windows the window's resize bands tinted where they lie.
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqml.h>

#include "app/qml_modules.h"
#include "app/setup_locator.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "quick_support/driven_expiry_clock.h"
#include "quick_support/fake_share_state.h"
#include "quick_support/manual_animation_driver.h"
#include "quick_support/quick_items.h"
#include "services/expiry_service.h"
#include "services/history_file.h"
#include "services/history_service.h"
#include "services/locator.h"
#include "services/settings_service.h"
#include "services/share_lifetime.h"
#include "services/toast_service.h"
#include "ui/common/engine_scoped.h"
#include "ui/common/navigation.h"

using quick_support::findItem;

namespace {

std::optional<platform::Os> osNamed(const QString &name)
{
    if (name == QLatin1String("linux"))
        return platform::Os::Linux;
    if (name == QLatin1String("windows"))
        return platform::Os::Windows;
    if (name == QLatin1String("macos"))
        return platform::Os::MacOS;
    return std::nullopt;
}

//! The resize bands, invisible on screen, tinted where they lie: red sides, yellow corners.
void paintResizeBands(QImage &frame, QQuickItem *root)
{
    QPainter painter(&frame);
    const qreal scale = frame.devicePixelRatio();
    for (const char *name : {"resizeTop", "resizeBottom", "resizeLeft", "resizeRight", "resizeTopLeft",
                             "resizeTopRight", "resizeBottomLeft", "resizeBottomRight"}) {
        const QQuickItem *band = findItem(root, QString::fromLatin1(name));
        if (!band)
            continue;
        const QRectF area = band->mapRectToScene(QRectF(0, 0, band->width(), band->height()));
        const bool corner = band->width() == band->height();
        painter.fillRect(QRectF(area.topLeft() * scale, area.size() * scale),
                         corner ? QColor(255, 220, 0, 220) : QColor(255, 40, 40, 170));
    }
}

//! The time the history's pictures are taken at, by the clock shares expire by.
const QDateTime kHistoryNow(QDate(2024, 3, 8), QTime(16, 20), Qt::UTC);

//! A few shares of the last days, newest first: files, a release asset, several files at once;
//! counting down, expired and deleted, kept until deleted by hand, expired and not deleted yet.
QList<HistoryEntry> someShares()
{
    struct Kept
    {
        const char *name;
        int files;
        qint64 size;
        int hoursAgo;
        bool asset;
        //! 0: never.
        int lifetimeHours;
        bool deleted;
    };
    const Kept kept[] = {
        {"Quarterly report 2024.pdf", 1, 2'400'000, 2, false, 15, false},
        {"holiday-video.mp4", 1, 180'000'000, 26, true, 7 * 24, false},
        {"IMG_0412.jpg", 12, 38'500'000, 50, false, 15, true},
        {"notes.txt", 1, 2'100, 75, false, 0, false},
        {"thesis draft (final).docx", 3, 910'000, 200, false, 15, false},
    };
    const QDateTime now = kHistoryNow;
    QList<HistoryEntry> shares;
    int i = 0;
    for (const Kept &k : kept) {
        HistoryEntry entry;
        entry.sharedAt = now.addSecs(-3600LL * k.hoursAgo);
        entry.firstFileName = QString::fromUtf8(k.name);
        entry.fileCount = k.files;
        entry.archiveName = QStringLiteral("share_%1_AbCdEfGhIjKlMnO.zip").arg(i);
        entry.share.link = QStringLiteral("https://is.gd/vLm0%1x").arg(i);
        entry.share.downloadUrl = entry.share.link;
        entry.share.owner = QStringLiteral("octo-kat");
        entry.share.repo = QStringLiteral("shared-files");
        entry.share.size = k.size;
        if (k.lifetimeHours > 0) {
            entry.expiresAt = entry.sharedAt.addSecs(3600LL * k.lifetimeHours);
            entry.share.expiresAt = entry.expiresAt;
        }
        if (k.deleted)
            entry.deletedAt = entry.expiresAt;
        if (k.asset) {
            entry.share.storage = UploadedShare::Storage::ReleaseAsset;
            entry.share.assetId = 900 + i;
            entry.share.assetName = entry.archiveName;
        } else {
            entry.share.path = QStringLiteral("Qm7xKp2LwT9aZ4c/") + entry.archiveName;
            entry.share.blobSha = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
        }
        shares << entry;
        ++i;
    }
    return shares;
}

} // namespace

int main(int argc, char **argv)
{
    platform::selectHeadlessDisplay();
    // The setup page names the settings file: the pictures show where it is for a person at home.
    qputenv("XDG_CONFIG_HOME", "/home/you/.config");
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Velmo"));
    const QStringList args = QCoreApplication::arguments();
    const std::optional<platform::Os> os = args.size() == 3 ? osNamed(args.at(2)) : std::nullopt;
    if (!os) {
        std::fprintf(stderr, "usage: velmo_screenshots <folder> linux|windows|macos\n");
        return 2;
    }
    const QDir folder(args.at(1));
    const QString prefix = args.at(2);
    QDir().mkpath(folder.path());

    platform::setOsOverride(*os);
    // The screen draws a share state set here; no request ever leaves the process.
    auto settings = std::make_unique<SettingsService>();
    settings->loadFromText(
        QStringLiteral("GITHUB_TOKEN=unused-token\nGITHUB_USERNAME=unused\nGITHUB_REPO_NAME=unused\n"));
    SettingsService &shownSettings = *settings;
    setupLocator(std::move(settings));

    quick_support::ManualAnimationDriver clock;
    clock.install();

    // Made before the view, so that it outlives the screen that watches it.
    quick_support::FakeShareState state;
    QQmlApplicationEngine engine;
    findVelmoQmlModules(engine);
    engine.load(QUrl(QStringLiteral("qrc:/Velmo/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    window->resize(720, 512);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return 1;
    QQuickItem *page = findItem(window->contentItem(), QStringLiteral("homePage"));
    page->setProperty("notifier", QVariant::fromValue(&state.notifier()));

    using Phase = quick_support::FakeShareState::Phase;
    struct Shot
    {
        const char *name;
        Phase phase;
        bool dragging = false;
        bool hovering = false;
        bool qr = false;
        const char *toast = nullptr;
        //! The link a failed shortening leaves: the whole download address.
        bool longLink = false;
        //! The window's resize bands painted over the frame, where the window has them.
        bool bands = false;
        //! A link no QR code can hold: a file's name of two-byte characters.
        bool tooLongLink = false;
        //! An older share still sending beside the link of a newer one that ended first.
        bool busyBesideLink = false;
        //! The finished share's lifetime as the settings write it; never when absent.
        const char *lifetime = nullptr;
        //! The lifetime picked for the next share, the pill holding the keyboard's focus.
        const char *chosen = nullptr;
    };
    const Shot shots[] = {
        {"idle", Phase::Idle},
        {"processing", Phase::Processing},
        {"uploading", Phase::Uploading},
        {"done", Phase::Done},
        {"drag-over", Phase::Idle, true},
        {"hover", Phase::Idle, false, true},
        {"qr-shown", Phase::Done, false, false, true},
        {"copy-toast", Phase::Done, false, false, false, "copy"},
        {"failure-toast", Phase::Idle, false, false, false, "failure"},
        {"failure-toast-long", Phase::Idle, false, false, false, "long failure"},
        {"done-long-link", Phase::Done, false, false, false, nullptr, true},
        {"qr-shown-long-link", Phase::Done, false, false, true, nullptr, true},
        {"resize-bands", Phase::Done, false, false, false, nullptr, false, true},
        {"done-too-long-link", Phase::Done, false, false, false, nullptr, false, false, true},
        {"qr-shown-too-long-link", Phase::Done, false, false, true, nullptr, false, false, true},
        {"uploading-beside-link", Phase::Done, false, false, false, nullptr, false, false, false, true},
        {"done-expiring", Phase::Done, false, false, false, nullptr, false, false, false, false, "15h"},
        {"lifetime-chosen", Phase::Idle, false, false, false, nullptr, false, false, false, false, nullptr,
         "30m"},
    };
    const QString longLink =
        QStringLiteral("https://raw.githubusercontent.com/velmo-demo/shared-files/main/Qm7xKp2LwT9aZ4c/") +
        QString(197, QLatin1Char('q')) + QStringLiteral("_pdf_AbCdEfGhIjKlMnO.zip");
    // 1,553 characters, 3,003 bytes of UTF-8: past the 2,953 a QR code holds.
    QString tooLongLink =
        QStringLiteral("https://raw.githubusercontent.com/velmo-demo/shared-files/main/Qm7xKp2LwT9aZ4c/");
    const QString accented = QStringLiteral(u"\u00e9\u00e0\u00e8\u00e7\u00f4\u00fc\u00f6");
    for (int i = 0; i < 1450; ++i)
        tooLongLink += accented.at(i % accented.size());
    tooLongLink += QStringLiteral("_pdf_AbCdEfGhIjKlMnO.zip");
    QQuickItem *toastLayer = findItem(window->contentItem(), QStringLiteral("toastLayer"));
    for (const Shot &shot : shots) {
        if (shot.bands && *os != platform::Os::Windows)
            continue;
        // A failure's toast outlasts a shot: each shot starts without one.
        QMetaObject::invokeMethod(toastLayer, "removeToast");
        if (shot.longLink || shot.tooLongLink)
            state.setPhase(shot.phase, QStringLiteral("report_pdf_AbCdEfGhIjKlMnO.zip"),
                           shot.tooLongLink ? tooLongLink : longLink);
        else
            state.setPhase(shot.phase);
        if (shot.busyBesideLink) {
            state.set(true, false, QStringLiteral("holiday_mp4_XyZ12aBcD34eFgH.zip"),
                      QStringLiteral("https://short.example/AbC12"));
            state.setProgress(0.4);
        }
        page->setProperty("isDragging", shot.dragging);
        page->setProperty("isHovering", shot.hovering);
        page->setProperty("showQr", shot.qr);
        state.setShareLifetime(shot.lifetime ? *ShareLifetime::parse(QLatin1String(shot.lifetime))
                                             : ShareLifetime::Value());
        state.notifier().setLifetime(shot.chosen ? QLatin1String(shot.chosen) : QLatin1String());
        if (QQuickItem *pill = findItem(window->contentItem(), QStringLiteral("lifetimePill")))
            shot.chosen ? pill->forceActiveFocus() : window->contentItem()->forceActiveFocus();
        // Into the strong-glow phase of a pulse, 450 ms after its start, where the bubble's bounce
        // has come back to rest.
        QCoreApplication::processEvents();
        const qint64 intoCycle = std::lround(page->property("t").toDouble() * 1500);
        clock.advanceBy(3000 - intoCycle + 450);
        if (shot.toast) {
            auto &toasts = locator().get<ToastService>();
            if (qstrcmp(shot.toast, "copy") == 0)
                toasts.showToast(QStringLiteral("check"));
            else if (qstrcmp(shot.toast, "failure") == 0)
                emit state.notifier().failed(QStringLiteral("GitHub refused the upload (403 Forbidden)"));
            else
                emit state.notifier().failed(QStringLiteral(
                    "GitHub refused the upload (422): Invalid request. \"sha\" wasn't supplied. The file may "
                    "exist already, or the repository may have rules that block pushes to its default "
                    "branch; "
                    "see the repository's settings and try again with another name"));
            QCoreApplication::processEvents();
            clock.advanceBy(1000);
        }
        QCoreApplication::processEvents();
        const QString path =
            folder.filePath(QStringLiteral("%1-%2.png").arg(prefix, QLatin1String(shot.name)));
        QImage frame = window->grabWindow();
        if (shot.bands)
            paintResizeBands(frame, window->contentItem());
        if (!frame.save(path)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }

    // The setup page as a new user first meets it (no settings file yet), then as it is reached
    // later with settings that work. No button is pressed: nothing is checked or saved.
    auto *navigation = engineScoped<Navigation>(&engine);
    struct SetupShot
    {
        const char *name;
        QString settings;
        QStringList problems;
    };
    const SetupShot setupShots[] = {
        {"setup-first-start",
         QString(),
         {QStringLiteral("Settings file not found: ") + shownSettings.file().path()}},
        {"setup",
         QStringLiteral(
             "GITHUB_TOKEN=unused-token\nGITHUB_USERNAME=octo-kat\nGITHUB_REPO_NAME=shared-files\n"),
         {}},
        // With the deletion of expired shares while Velmo is closed turned on.
        {"setup-expiry-workflow",
         QStringLiteral("GITHUB_TOKEN=unused\nGITHUB_USERNAME=octo-kat\nGITHUB_REPO_NAME=shared-files\n"
                        "EXPIRY_WORKFLOW=on\n"),
         {}},
    };
    for (const SetupShot &shot : setupShots) {
        // The page reads the settings when it is made, each time it is opened.
        navigation->open(Navigation::Page::Home);
        QCoreApplication::processEvents();
        shownSettings.loadFromText(shot.settings);
        navigation->setSettingsProblems(shot.problems);
        navigation->open(Navigation::Page::Setup);
        // The page loads in the background, a piece per frame.
        (void)QTest::qWaitFor(
            [&] {
                clock.advanceBy(16);
                window->update();
                return findItem(window->contentItem(), QStringLiteral("saveButton")) != nullptr;
            },
            20000);
        clock.advanceBy(1000);
        QCoreApplication::processEvents();
        const QString path =
            folder.filePath(QStringLiteral("%1-%2.png").arg(prefix, QLatin1String(shot.name)));
        if (!findItem(window->contentItem(), QStringLiteral("saveButton")) ||
            !window->grabWindow().save(path)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }

    // The history with a few shares, then the QR code of one and the question before a delete;
    // the history file is the tool's own, in a folder of its own.
    QTemporaryDir historyHome;
    qputenv("XDG_CONFIG_HOME", historyHome.path().toLocal8Bit());
    HistoryFile(HistoryService::defaultPath()).save(someShares());
    // The time left is told by a clock that stands still; a deletion goes where nothing answers.
    shownSettings.loadFromText(QStringLiteral("GITHUB_TOKEN=unused\nGITHUB_USERNAME=octo-kat\n"
                                              "GITHUB_REPO_NAME=shared-files\n"
                                              "GITHUB_API_BASE_URL=http://127.0.0.1:9\n"));
    const quick_support::DrivenExpiryClock expiryClock(kHistoryNow);
    ExpiryService &expiry = locator().get<ExpiryService>();
    expiry.setClock(expiryClock.handle());
    navigation->open(Navigation::Page::History);
    (void)QTest::qWaitFor(
        [&] {
            clock.advanceBy(16);
            window->update();
            const QQuickItem *list = findItem(window->contentItem(), QStringLiteral("historyList"));
            return list && list->property("count").toInt() > 0;
        },
        20000);
    QQuickItem *history = findItem(window->contentItem(), QStringLiteral("historyPage"));
    const HistoryEntry asset = someShares().at(1);
    const HistoryEntry deleted = someShares().at(2);
    const HistoryEntry overdue = someShares().at(4);
    const QList<std::pair<const char *, std::function<void()>>> historyShots{
        {"history",
         [] {
         }},
        {"history-qr",
         [&] {
             history->setProperty("qrLink", someShares().constFirst().share.link);
         }},
        {"history-delete",
         [&] {
             history->setProperty("qrLink", QString());
             QMetaObject::invokeMethod(history, "askToDelete", Q_ARG(QVariant, asset.key()),
                                       Q_ARG(QVariant, asset.firstFileName),
                                       Q_ARG(QVariant, QStringLiteral("octo-kat/shared-files")),
                                       Q_ARG(QVariant, true), Q_ARG(QVariant, false));
         }},
        {"history-remove-expired",
         [&] {
             QMetaObject::invokeMethod(history, "askToDelete", Q_ARG(QVariant, deleted.key()),
                                       Q_ARG(QVariant, deleted.firstFileName),
                                       Q_ARG(QVariant, QStringLiteral("octo-kat/shared-files")),
                                       Q_ARG(QVariant, false), Q_ARG(QVariant, true));
         }},
        {"history-expiry-failed",
         [&] {
             history->setProperty("confirmingKey", QString());
             // The overdue share is tried at once, and nothing answers.
             expiry.start();
             (void)QTest::qWaitFor([&] { return !expiry.problem(overdue.key()).isEmpty(); }, 20000);
         }},
    };
    for (const auto &[name, arrange] : historyShots) {
        arrange();
        clock.advanceBy(1000);
        QCoreApplication::processEvents();
        const QString path = folder.filePath(QStringLiteral("%1-%2.png").arg(prefix, QLatin1String(name)));
        if (!history || !window->grabWindow().save(path)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }

    // The title bar's menu of pages, where the title bar is the program's own.
    if (QQuickItem *menuButton = findItem(window->contentItem(), QStringLiteral("menuButton"));
        menuButton && *os == platform::Os::Windows) {
        QMetaObject::invokeMethod(history, "askToDelete", Q_ARG(QVariant, QString()),
                                  Q_ARG(QVariant, QString()), Q_ARG(QVariant, QString()),
                                  Q_ARG(QVariant, false), Q_ARG(QVariant, false));
        menuButton->setProperty("menuOpen", true);
        clock.advanceBy(1000);
        QCoreApplication::processEvents();
        const QString path = folder.filePath(QStringLiteral("%1-menu.png").arg(prefix));
        if (!window->grabWindow().save(path)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
