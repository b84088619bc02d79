// SPDX-License-Identifier: MIT
// Writes a PNG of every state of the home screen, drawn by the real application view, for a
// person to look at: velmo_screenshots <folder> <platform>, where the platform ("linux", "windows",
// "macos") picks the look and starts every file name.
#include <cmath>
#include <cstdio>
#include <optional>

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "platform/dotenv.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "quick_support/fake_share_state.h"
#include "quick_support/manual_animation_driver.h"
#include "quick_support/quick_items.h"
#include "services/locator.h"
#include "services/toast_service.h"
#include "ui/app/setup_locator.h"
#include "ui/app/velmo_qml_types.h"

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

} // namespace

int main(int argc, char **argv)
{
    platform::selectHeadlessDisplay();
    QGuiApplication app(argc, argv);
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
    dotenv().loadFromText(
        QStringLiteral("GITHUB_TOKEN=unused\nGITHUB_USERNAME=unused\nGITHUB_REPO_NAME=unused\n"));
    setupLocator();

    quick_support::ManualAnimationDriver clock;
    clock.install();

    registerVelmoQmlTypes();
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/Velmo/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    window->resize(720, 512);
    window->show();
    if (!QTest::qWaitForWindowExposed(window))
        return 1;
    QQuickItem *page = findItem(window->contentItem(), QStringLiteral("homePage"));
    quick_support::FakeShareState state;
    page->setProperty("shareState", QVariant::fromValue<QObject *>(&state));

    using Phase = quick_support::FakeShareState::Phase;
    struct Shot
    {
        const char *name;
        Phase phase;
        bool dragging = false;
        bool hovering = false;
        bool qr = false;
        const char *toast = nullptr;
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
    };
    for (const Shot &shot : shots) {
        state.setPhase(shot.phase);
        page->setProperty("isDragging", shot.dragging);
        page->setProperty("isHovering", shot.hovering);
        page->setProperty("showQr", shot.qr);
        // Into the strong-glow phase of a pulse, 450 ms after its start, where the bubble's bounce
        // has come back to rest.
        QCoreApplication::processEvents();
        const qint64 intoCycle = std::lround(page->property("t").toDouble() * 1500);
        clock.advanceBy(3000 - intoCycle + 450);
        if (shot.toast) {
            auto &toasts = locator().get<ToastService>();
            if (qstrcmp(shot.toast, "copy") == 0)
                toasts.showToast(QStringLiteral("check"));
            else
                emit state.failed(QStringLiteral("GitHub refused the upload (403 Forbidden)"));
            QCoreApplication::processEvents();
            clock.advanceBy(1000);
        }
        QCoreApplication::processEvents();
        const QString path =
            folder.filePath(QStringLiteral("%1-%2.png").arg(prefix, QLatin1String(shot.name)));
        if (!window->grabWindow().save(path)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return 0;
}
