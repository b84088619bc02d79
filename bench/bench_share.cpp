// SPDX-License-Identifier: MIT
// One whole share as a person sees it, headless: the real start-up offscreen with the settings in
// the configuration folder (XDG_CONFIG_HOME, pointing at a stand-in), the files dropped on the
// window, and the clock stopped at the first presented frame that shows the link.
//
//     velmo_bench_share FILE...
//
// Prints one JSON line: share_ms (drop to link on screen), the longest gap between two presented
// frames while the share ran (the window asked for a frame every 16 ms throughout, as a screen at
// 60 Hz would ask a program that animates: the home screen draws no frame while nothing on it
// changes, and such a pause is no frame dropped), the frames presented, the process's peak resident memory,
// and its peak until the drop (the idle program: start-up done, first frames drawn).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <sys/resource.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>

#include "app/startup.h"
#include "first_frame.h"
#include "providers/file_notifier.h"
#include "quick_support/quick_items.h"
#include "quick_support/window_driver.h"

using quick_support::findItem;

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

//! What one share's watch keeps between the window's frames.
struct ShareWatch
{
    QList<QUrl> drop;
    FileNotifier *notifier = nullptr;
    QPointer<QQuickItem> linkRow;
    QPointer<QQuickItem> linkText;
    // VELMO_BENCH_TRACE=1: every gap above 17 ms (a frame at 60 Hz) on standard error, with the phase
    // it ended in; VELMO_BENCH_TRACE=2: every gap.
    int trace = qEnvironmentVariableIntValue("VELMO_BENCH_TRACE");
    std::vector<Clock::time_point> frames;
    bool dropped = false;
    Clock::time_point droppedAt;
    double idlePeakRssMiB = 0;
};

//! Drops `drop` on the window a moment after its first frame and ends the program once a frame
//! shows the link, printing the share's figures.
void watchShare(QQuickWindow *window, const QList<QUrl> &drop)
{
    QQuickItem *page = findItem(window->contentItem(), QStringLiteral("homePage"));
    auto *notifier = page ? page->property("notifier").value<FileNotifier *>() : nullptr;
    if (!notifier) {
        std::fprintf(stderr, "velmo_bench_share: the home screen has no share state\n");
        QTimer::singleShot(0, [] { QCoreApplication::exit(1); });
        return;
    }
    auto watch = std::make_shared<ShareWatch>();
    watch->drop = drop;
    watch->notifier = notifier;
    watch->frames.reserve(1 << 16);

    // The link row is made with the first link.
    auto linkShown = [window, watch] {
        if (!watch->linkRow || !watch->linkText) {
            watch->linkRow = findItem(window->contentItem(), QStringLiteral("linkRow"));
            watch->linkText = findItem(window->contentItem(), QStringLiteral("linkText"));
        }
        return watch->linkRow && watch->linkText && watch->linkRow->isVisible() &&
               !watch->linkText->property("text").toString().isEmpty();
    };

    auto finish = [watch](Clock::time_point shownAt) {
        std::vector<Clock::time_point> &frames = watch->frames;
        // The frames of the share: the last one before the drop up to the one showing the link.
        const auto first = std::lower_bound(frames.begin(), frames.end(), watch->droppedAt);
        auto from = first == frames.begin() ? first : first - 1;
        double longestGap = 0;
        for (auto it = from; it + 1 != frames.end(); ++it)
            longestGap = std::max(longestGap, msBetween(*it, *(it + 1)));
        longestGap = std::max(longestGap, msBetween(*(frames.end() - 1), shownAt));
        std::printf("{\"share_ms\": %.3f, \"max_frame_gap_ms\": %.3f, \"frames\": %lld, "
                    "\"peak_rss_mib\": %.1f, \"idle_peak_rss_mib\": %.1f, \"link\": \"%s\"}\n",
                    msBetween(watch->droppedAt, shownAt), longestGap,
                    static_cast<long long>(frames.end() - first), peakRssMiB(), watch->idlePeakRssMiB,
                    qPrintable(watch->notifier->state()->linkText()));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    };

    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [window, watch, linkShown, finish] {
            const Clock::time_point now = Clock::now();
            std::vector<Clock::time_point> &frames = watch->frames;
            if (watch->trace && watch->dropped && !frames.empty() &&
                (watch->trace > 1 || msBetween(frames.back(), now) > 17)) {
                // The steady clock's own reading too, to find the gap in a profile taken on it.
                std::fprintf(stderr, "gap %.1f ms ending at %.1f ms (%s), steady clock %.3f ms\n",
                             msBetween(frames.back(), now), msBetween(watch->droppedAt, now),
                             watch->notifier->state()->zipping()   ? "zipping"
                             : watch->notifier->state()->loading() ? "uploading"
                                                                   : "idle",
                             msBetween(Clock::time_point(), now));
            }
            frames.push_back(now);
            if (frames.size() == 1) {
                auto *demand = new QTimer(window);
                demand->setTimerType(Qt::PreciseTimer);
                QObject::connect(demand, &QTimer::timeout, window, &QQuickWindow::update);
                demand->start(16);
                QTimer::singleShot(settleMs, window, [window, watch] {
                    const QPoint at(window->width() / 2, window->height() / 2);
                    watch->idlePeakRssMiB = peakRssMiB();
                    watch->dropped = true;
                    watch->droppedAt = Clock::now();
                    quick_support::WindowDriver(window).dropFiles(watch->drop, at);
                    if (watch->trace) {
                        std::fprintf(stderr, "drop delivered in %.1f ms, %.1f ms after the last frame\n",
                                     msBetween(watch->droppedAt, Clock::now()),
                                     msBetween(watch->frames.back(), watch->droppedAt));
                    }
                });
            }
            // The scene graph synchronised this frame with the items as they are now: a link
            // visible here was on the frame just presented.
            if (watch->dropped && linkShown())
                finish(now);
        },
        Qt::DirectConnection);
    if (watch->trace) {
        QObject::connect(notifier->state(), &ShareState::zippingChanged, window, [watch] {
            if (watch->dropped && !watch->notifier->state()->zipping())
                std::fprintf(stderr, "archive built at %.1f ms\n", msBetween(watch->droppedAt, Clock::now()));
        });
    }
    QObject::connect(notifier, &FileNotifier::failed, window, [](const QString &reason) {
        std::fprintf(stderr, "velmo_bench_share: the share failed: %s\n", qPrintable(reason));
        QCoreApplication::exit(1);
    });
    QTimer::singleShot(timeoutMs, window, [] {
        std::fprintf(stderr, "velmo_bench_share: no link after %d s\n", timeoutMs / 1000);
        QCoreApplication::exit(1);
    });
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: velmo_bench_share FILE...\n");
        return 2;
    }
    platform::selectHeadlessDisplay();

    QList<QUrl> drop;
    for (int i = 1; i < argc; ++i)
        drop << QUrl::fromLocalFile(QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath());

    // The program's own start-up; the benchmark watches its window from before the first frame.
    return runVelmo(argc, argv, [&drop](QQuickWindow *window) { watchShare(window, drop); });
}
