// SPDX-License-Identifier: MIT
// Velmo's start-up as the program runs it (settings, application object, registry, view), headless,
// up to the first presented frame. Prints the monotonic clock at that frame, in nanoseconds, so the
// caller that started the process measures from before its start, and the moments each step of
// the start-up ended, for finding where the time goes:
//
//     main_ns=N settings_ns=N application_ns=N view_ns=N
//     main_thread_running_ns=N main_thread_runnable_waiting_ns=N
//     first_frame_ns=N
#include <cstdio>
#include <exception>
#include <memory>

#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include "app/startup.h"
#include "app/velmo_application.h"
#include "first_frame.h"
#include "services/settings_service.h"

namespace {

//! The main thread's time on a core and waiting for one, from the scheduler (Linux).
void printMainThreadSchedule()
{
    if (std::FILE *stat = std::fopen("/proc/thread-self/schedstat", "r")) {
        long long running = 0;
        long long waiting = 0;
        if (std::fscanf(stat, "%lld %lld", &running, &waiting) == 2)
            std::printf("main_thread_running_ns=%lld main_thread_runnable_waiting_ns=%lld\n", running,
                        waiting);
        std::fclose(stat);
    }
}

} // namespace

int main(int argc, char **argv)
{
    const long long mainNs = bench::monotonicNs();
    platform::selectHeadlessDisplay();
    // The home screen's start-up is measured: settings that would open the setup page are refused.
    std::unique_ptr<SettingsService> settings = loadSettings();
    if (const QStringList &problems = settings->problems(); !problems.isEmpty()) {
        std::fprintf(stderr, "velmo_bench_startup: %s\n", qPrintable(problems.join(QStringLiteral("; "))));
        return 1;
    }
    const long long settingsNs = bench::monotonicNs();
    VelmoApplication app(argc, argv);
    const long long applicationNs = bench::monotonicNs();
    VelmoView view;
    try {
        view = startView(std::move(settings));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "velmo_bench_startup: %s\n", error.what());
        return 1;
    }
    std::printf("main_ns=%lld settings_ns=%lld application_ns=%lld view_ns=%lld\n", mainNs, settingsNs,
                applicationNs, bench::monotonicNs());
    bench::exitAtFirstFrame(view.window, printMainThreadSchedule);
    return VelmoApplication::exec();
}
