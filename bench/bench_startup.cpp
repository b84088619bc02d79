// SPDX-License-Identifier: MIT
// Velmo's start-up as the program runs it (settings, application object, registry, view), headless,
// up to the first presented frame. Prints the monotonic clock at that frame, in nanoseconds, so the
// caller that started the process measures from before its start:
//
//     first_frame_ns=N
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>

#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include "app.h"
#include "velmo_application.h"

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
    try {
        loadSettings();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "velmo_bench_startup: %s\n", error.what());
        return 1;
    }
    VelmoApplication app(argc, argv);
    VelmoView view;
    try {
        view = startView();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "velmo_bench_startup: %s\n", error.what());
        return 1;
    }
    QObject::connect(
        view.window, &QQuickWindow::frameSwapped, view.window,
        [] {
            const auto now = std::chrono::steady_clock::now().time_since_epoch();
            std::printf(
                "first_frame_ns=%lld\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
            std::fflush(stdout);
            // Only the moment matters; tearing the program down is no part of starting it.
            std::_Exit(0);
        },
        Qt::DirectConnection);
    return VelmoApplication::exec();
}
