// SPDX-License-Identifier: MIT
// The history page scrolled from end to end and back over 1,000 shares, as a person would see it:
// the real program on a configuration folder of its own holding settings and a history of 1,000
// shares, the page opened from its corner button, then the list's contentY animated linearly from
// the top to the bottom and back. Every presented frame (QQuickWindow::frameSwapped) during the
// scroll is timed on the steady clock.
//
// Prints one JSON line: max_frame_gap_ms (the longest time between two presented frames while the
// list moves), p99 and median gaps, frames, the px scrolled per second, and the delegates alive at
// the end beside the rows (reused delegates keep that to about a screenful).
//
//     velmo_bench_history_scroll [SECONDS_PER_WAY]   (default 8)
//
// Headless (offscreen, software renderer) unless QT_QPA_PLATFORM / QT_QUICK_BACKEND say otherwise:
// under Xvfb, run with QT_QPA_PLATFORM=xcb to present frames through a real X server.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPropertyAnimation>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSequentialAnimationGroup>
#include <QTemporaryDir>
#include <QTimer>

#include "app/startup.h"
#include "platform/headless.h"
#include "quick_support/quick_items.h"
#include "quick_support/window_driver.h"
#include "services/history_file.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kShares = 1000;

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

//! 1,000 shares of varied names, sizes and kinds, newest first, a few minutes apart.
QList<HistoryEntry> manyShares()
{
    QList<HistoryEntry> shares;
    const QDateTime newest = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < kShares; ++i) {
        HistoryEntry entry;
        entry.sharedAt = newest.addSecs(-7 * 60 * i);
        entry.firstFileName = QStringLiteral("holiday photo %1 from the trip to the coast.jpg").arg(i);
        entry.fileCount = 1 + i % 4;
        entry.archiveName = QStringLiteral("holiday_photo_%1_AbCdEfGhIjKlMnO.zip").arg(i);
        entry.share.link = QStringLiteral("https://is.gd/s%1").arg(i);
        entry.share.downloadUrl = QStringLiteral("https://raw.example/o/r/main/F%1/a.zip").arg(i);
        entry.share.owner = QStringLiteral("someone");
        entry.share.repo = QStringLiteral("files");
        entry.share.size = 1000LL * (i * 37 % 9000 + 1);
        if (i % 5 == 0) {
            entry.share.storage = UploadedShare::Storage::ReleaseAsset;
            entry.share.assetId = 10000 + i;
            entry.share.assetName = entry.archiveName;
        } else {
            entry.share.path = QStringLiteral("F%1/").arg(i) + entry.archiveName;
            entry.share.blobSha = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
        }
        shares << entry;
    }
    return shares;
}

struct Watch
{
    bool trace = qEnvironmentVariableIntValue("VELMO_BENCH_TRACE") != 0;
    bool scrolling = false;
    std::vector<Clock::time_point> frames;
    double pixels = 0;
    Clock::time_point start;
};

void fail(const char *why)
{
    std::fprintf(stderr, "velmo_bench_history_scroll: %s\n", why);
    QCoreApplication::exit(1);
}

void report(QQuickItem *list, const Watch &watch)
{
    std::vector<double> gaps;
    for (std::size_t i = 1; i < watch.frames.size(); ++i)
        gaps.push_back(msBetween(watch.frames[i - 1], watch.frames[i]));
    if (gaps.empty())
        return fail("no frame was presented while the list scrolled");
    std::sort(gaps.begin(), gaps.end());
    const double seconds = msBetween(watch.frames.front(), watch.frames.back()) / 1000;
    const auto *content = list->property("contentItem").value<QQuickItem *>();
    int delegates = 0;
    for (const QQuickItem *child : content->childItems())
        delegates += child->property("key").isValid() ? 1 : 0;
    std::printf("{\"rows\": %d, \"max_frame_gap_ms\": %.1f, \"p99_frame_gap_ms\": %.1f, "
                "\"median_frame_gap_ms\": %.1f, \"frames\": %zu, \"seconds\": %.2f, \"px_per_s\": %.0f, "
                "\"delegates_alive\": %d, \"platform\": \"%s\", \"renderer\": \"%s\"}\n",
                list->property("count").toInt(), gaps.back(), gaps[gaps.size() * 99 / 100],
                gaps[gaps.size() / 2], watch.frames.size(), seconds, watch.pixels / seconds, delegates,
                qPrintable(qEnvironmentVariable("QT_QPA_PLATFORM")),
                qPrintable(qEnvironmentVariable("QT_QUICK_BACKEND", QStringLiteral("default"))));
    std::fflush(stdout);
    QCoreApplication::exit(0);
}

void scrollWhenShown(QQuickWindow *window, int msPerWay)
{
    auto watch = std::make_shared<Watch>();
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [window, watch] {
            if (!watch->scrolling)
                return;
            const Clock::time_point now = Clock::now();
            // VELMO_BENCH_TRACE=1: every gap above 30 ms on standard error, with where the list was.
            if (watch->trace && !watch->frames.empty() && msBetween(watch->frames.back(), now) > 30) {
                const QQuickItem *list =
                    quick_support::findItem(window->contentItem(), QStringLiteral("historyList"));
                std::fprintf(
                    stderr, "gap %.1f ms at %.1f s, contentY %.0f\n", msBetween(watch->frames.back(), now),
                    msBetween(watch->frames.front(), now) / 1000, list->property("contentY").toDouble());
            }
            watch->frames.push_back(now);
        },
        Qt::DirectConnection);

    // The page once the home screen has settled, then the scroll once the page has.
    QTimer::singleShot(800, window, [window, watch, msPerWay] {
        quick_support::WindowDriver(window).click(QStringLiteral("historyButton"));
        auto *poll = new QTimer(window);
        poll->start(50);
        QObject::connect(poll, &QTimer::timeout, window, [window, watch, poll, msPerWay] {
            QQuickItem *list = quick_support::findItem(window->contentItem(), QStringLiteral("historyList"));
            if (!list || list->property("count").toInt() != kShares)
                return;
            poll->deleteLater();
            QTimer::singleShot(500, window, [window, list, watch, msPerWay] {
                const double bottom = list->property("contentHeight").toDouble() - list->height();
                auto *group = new QSequentialAnimationGroup(window);
                for (const auto &[from, to] : {std::pair{0.0, bottom}, std::pair{bottom, 0.0}}) {
                    auto *way = new QPropertyAnimation(list, "contentY", group);
                    way->setStartValue(from);
                    way->setEndValue(to);
                    way->setDuration(msPerWay);
                    group->addAnimation(way);
                }
                watch->pixels = 2 * bottom;
                watch->scrolling = true;
                QObject::connect(group, &QAbstractAnimation::finished, window, [list, watch] {
                    watch->scrolling = false;
                    report(list, *watch);
                });
                group->start(QAbstractAnimation::DeleteWhenStopped);
            });
        });
    });
    QTimer::singleShot(10000 + 3 * msPerWay, window, [] { fail("the scroll did not finish in time"); });
}

} // namespace

int main(int argc, char **argv)
{
    const int msPerWay = 1000 * (argc > 1 ? std::max(1, std::atoi(argv[1])) : 8);
    platform::selectHeadlessDisplay();

    // A configuration folder of the benchmark's own: settings that work and a full history.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    const QString folder = QDir(config.path()).filePath(QStringLiteral("Velmo"));
    QDir().mkpath(folder);
    QFile settings(QDir(folder).filePath(QStringLiteral(".env")));
    if (!settings.open(QIODevice::WriteOnly) ||
        settings.write("GITHUB_TOKEN=ghp_benchOnly0000\nGITHUB_USERNAME=someone\nGITHUB_REPO_NAME=files\n") <
            0)
        return 2;
    settings.close();
    HistoryFile(QDir(folder).filePath(QStringLiteral("history.json"))).save(manyShares());

    // Only the program's name: anything after it would be shared as a file.
    return runVelmo(1, argv, [msPerWay](QQuickWindow *window) { scrollWhenShown(window, msPerWay); });
}
