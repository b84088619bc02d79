// SPDX-License-Identifier: MIT
// The home screen at chosen moments of its pulse, drawn by the real application view on a clock moved
// by hand, so that two builds can be set side by side frame for frame:
//
//     velmo_pulse_frames <folder> linux|windows|macos [--opengl] MS...
//         writes <folder>/<platform>-<ms>.png: the idle home screen MS milliseconds after it first
//         showed (give them in rising order)
//     velmo_pulse_frames --compare A.png B.png
//         prints how far two pictures are apart: the largest difference of any channel of any pixel,
//         and how many pixels differ at all
//
// Offscreen with Qt Quick's software renderer unless the environment names a platform; --opengl asks
// for OpenGL (on a virtual display: QT_QPA_PLATFORM=xcb under xvfb-run). On a display the picture is
// the one the window presented, read back from the display after the frame of that moment: what the
// renderer drew frame by frame, not a frame drawn afresh for the picture.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

#include "app/qml_modules.h"
#include "app/setup_locator.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "quick_support/fake_share_state.h"
#include "quick_support/manual_animation_driver.h"
#include "quick_support/quick_items.h"
#include "services/settings_service.h"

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

int compare(const QString &first, const QString &second)
{
    const QImage a = QImage(first).convertToFormat(QImage::Format_RGB32);
    const QImage b = QImage(second).convertToFormat(QImage::Format_RGB32);
    if (a.isNull() || b.isNull() || a.size() != b.size()) {
        std::fprintf(stderr, "cannot compare %s and %s\n", qPrintable(first), qPrintable(second));
        return 1;
    }
    int largest = 0;
    long pixels = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int apart = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                        std::abs(qBlue(p) - qBlue(q))});
            largest = std::max(largest, apart);
            pixels += apart > 0 ? 1 : 0;
        }
    }
    std::printf("largest difference %d, pixels that differ %ld of %lld\n", largest, pixels,
                qint64(a.width()) * a.height());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const bool opengl = argc > 3 && qstrcmp(argv[3], "--opengl") == 0;
    if (opengl)
        qputenv("QT_QUICK_BACKEND", "rhi");
    platform::selectHeadlessDisplay();
    QGuiApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    if (args.size() == 4 && args.at(1) == QLatin1String("--compare"))
        return compare(args.at(2), args.at(3));
    if (opengl) {
        args.removeAt(3);
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    }
    const std::optional<platform::Os> os = args.size() >= 4 ? osNamed(args.at(2)) : std::nullopt;
    if (!os) {
        std::fprintf(stderr, "usage: velmo_pulse_frames <folder> linux|windows|macos [--opengl] MS...\n"
                             "       velmo_pulse_frames --compare A.png B.png\n");
        return 2;
    }
    QCoreApplication::setApplicationName(QStringLiteral("Velmo"));
    const QDir folder(args.at(1));
    QDir().mkpath(folder.path());

    platform::setOsOverride(*os);
    auto settings = std::make_unique<SettingsService>();
    settings->loadFromText(
        QStringLiteral("GITHUB_TOKEN=unused\nGITHUB_USERNAME=unused\nGITHUB_REPO_NAME=unused\n"));
    setupLocator(std::move(settings));

    quick_support::ManualAnimationDriver clock;
    clock.install();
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
    QQuickItem *page = quick_support::findItem(window->contentItem(), QStringLiteral("homePage"));
    page->setProperty("notifier", QVariant::fromValue(&state.notifier()));
    const bool wanted = window->rendererInterface()->graphicsApi() ==
                        (opengl ? QSGRendererInterface::OpenGL : QSGRendererInterface::Software);
    if (!wanted) {
        std::fprintf(stderr, "the window did not get the renderer asked for\n");
        return 1;
    }

    const bool presented = QGuiApplication::platformName() != QLatin1String("offscreen");
    qint64 now = 0;
    for (int i = 3; i < args.size(); ++i) {
        const qint64 at = args.at(i).toLongLong();
        QCoreApplication::processEvents();
        // Each step of the clock is a frame, presented before the next step, as on screen.
        while (now < at) {
            QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
            const qint64 step = std::min<qint64>(16, at - now);
            clock.advanceBy(step);
            now += step;
            swapped.wait(100);
        }
        QCoreApplication::processEvents();
        const QString path = folder.filePath(QStringLiteral("%1-%2.png").arg(args.at(2)).arg(at));
        const QImage picture =
            presented ? window->screen()->grabWindow(window->winId()).toImage() : window->grabWindow();
        if (!picture.save(path)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s t=%.4f value=%.4f\n", qPrintable(path), page->property("t").toDouble(),
                    page->property("animationValue").toDouble());
    }
    return 0;
}
