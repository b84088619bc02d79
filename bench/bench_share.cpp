// SPDX-License-Identifier: MIT
// One whole share as a person sees it, headless: the real start-up offscreen with the settings in
// the configuration folder (XDG_CONFIG_HOME, pointing at a stand-in), the files dropped on the
// window, and the clock stopped at the first presented frame that shows the link.
//
//     velmo_bench_share FILE...
//
// Prints one JSON line: share_ms (drop to link on screen), the longest gap between two presented
// frames while the share ran, the frames presented, and the process's peak resident memory.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <vector>

#include <sys/resource.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>

#include "first_frame.h"
#include "providers/file_notifier.h"
#include "services/locator.h"
#include "support/quick_items.h"
#include "ui/app/startup.h"
#include "ui/app/velmo_application.h"

using testing::findItem;

namespace {

using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

double peakRssMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// How long the screen idles after its first frame before the drop, so start-up work is over.
constexpr int settleMs = 800;
constexpr int timeoutMs = 10 * 60 * 1000;

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: velmo_bench_share FILE...\n");
        return 2;
    }
    bench::useHeadlessDefaults();

    QList<QUrl> drop;
    for (int i = 1; i < argc; ++i)
        drop << QUrl::fromLocalFile(QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath());

    try {
        loadSettings();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "velmo_bench_share: %s\n", error.what());
        return 1;
    }
    VelmoApplication app(argc, argv);
    VelmoView view;
    try {
        view = startView();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "velmo_bench_share: %s\n", error.what());
        return 1;
    }
    QQuickWindow *window = view.window;
    QQuickItem *page = findItem(window->contentItem(), QStringLiteral("homePage"));
    auto *notifier =
        page ? qobject_cast<FileNotifier *>(page->property("shareState").value<QObject *>()) : nullptr;
    if (!notifier) {
        std::fprintf(stderr, "velmo_bench_share: the home screen has no share state\n");
        return 1;
    }
    // The link row is made with the first link.
    QPointer<QQuickItem> linkRow;
    QPointer<QQuickItem> linkText;
    auto linkShown = [&] {
        if (!linkRow || !linkText) {
            linkRow = findItem(window->contentItem(), QStringLiteral("linkRow"));
            linkText = findItem(window->contentItem(), QStringLiteral("linkText"));
        }
        return linkRow && linkText && linkRow->isVisible() && !linkText->property("text").toString().isEmpty();
    };

    // VELMO_BENCH_TRACE=1: every gap above 30 ms on standard error, with the phase it ended in.
    const bool trace = qEnvironmentVariableIntValue("VELMO_BENCH_TRACE") != 0;
    std::vector<Clock::time_point> frames;
    frames.reserve(1 << 16);
    bool dropped = false;
    Clock::time_point droppedAt;
    int code = 0;

    auto finish = [&](Clock::time_point shownAt) {
        // The frames of the share: the last one before the drop up to the one showing the link.
        const auto first = std::lower_bound(frames.begin(), frames.end(), droppedAt);
        auto from = first == frames.begin() ? first : first - 1;
        double longestGap = 0;
        for (auto it = from; it + 1 != frames.end(); ++it)
            longestGap = std::max(longestGap, msBetween(*it, *(it + 1)));
        longestGap = std::max(longestGap, msBetween(*(frames.end() - 1), shownAt));
        std::printf("{\"share_ms\": %.3f, \"max_frame_gap_ms\": %.3f, \"frames\": %lld, "
                    "\"peak_rss_mib\": %.1f, \"link\": \"%s\"}\n",
                    msBetween(droppedAt, shownAt), longestGap, static_cast<long long>(frames.end() - first),
                    peakRssMiB(), qPrintable(notifier->link()));
        std::fflush(stdout);
        QCoreApplication::exit(code);
    };

    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [&] {
            const Clock::time_point now = Clock::now();
            if (trace && dropped && !frames.empty() && msBetween(frames.back(), now) > 30) {
                std::fprintf(stderr, "gap %.1f ms ending at %.1f ms (%s)\n", msBetween(frames.back(), now),
                             msBetween(droppedAt, now),
                             notifier->zipping()   ? "zipping"
                             : notifier->loading() ? "uploading"
                                                   : "idle");
            }
            frames.push_back(now);
            if (frames.size() == 1) {
                QTimer::singleShot(settleMs, window, [&] {
                    QMimeData mime;
                    mime.setUrls(drop);
                    const QPoint at(window->width() / 2, window->height() / 2);
                    dropped = true;
                    droppedAt = Clock::now();
                    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                    QCoreApplication::sendEvent(window, &enter);
                    QDropEvent dropEvent(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
                    QCoreApplication::sendEvent(window, &dropEvent);
                    if (trace) {
                        std::fprintf(stderr, "drop delivered in %.1f ms, %.1f ms after the last frame\n",
                                     msBetween(droppedAt, Clock::now()), msBetween(frames.back(), droppedAt));
                    }
                });
            }
            // The scene graph synchronised this frame with the items as they are now: a link
            // visible here was on the frame just presented.
            if (dropped && linkShown())
                finish(now);
        },
        Qt::DirectConnection);
    if (trace) {
        QObject::connect(notifier, &FileNotifier::zippingChanged, window, [&] {
            if (dropped && !notifier->zipping())
                std::fprintf(stderr, "archive built at %.1f ms\n", msBetween(droppedAt, Clock::now()));
        });
    }
    QObject::connect(notifier, &FileNotifier::failed, window, [&](const QString &reason) {
        std::fprintf(stderr, "velmo_bench_share: the share failed: %s\n", qPrintable(reason));
        QCoreApplication::exit(1);
    });
    QTimer::singleShot(timeoutMs, window, [] {
        std::fprintf(stderr, "velmo_bench_share: no link after %d s\n", timeoutMs / 1000);
        QCoreApplication::exit(1);
    });

    const int result = VelmoApplication::exec();
    view = {};
    locator().reset();
    return result;
}
