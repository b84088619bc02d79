// SPDX-License-Identifier: MIT
#pragma once
// What the start-up programs share: the headless platform unless the caller chose one, and the
// moment of the first presented frame, printed on the monotonic clock so that the caller, which
// started the process, measures from before its start.

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <QQuickWindow>

#include "platform/headless.h"

namespace bench {

inline long long monotonicNs()
{
    return static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                      std::chrono::steady_clock::now().time_since_epoch())
                                      .count());
}

//! At the window's first presented frame: runs `before` (if any), prints "first_frame_ns=N" and
//! ends the process. Only the moment matters; tearing the program down is no part of starting it.
inline void exitAtFirstFrame(QQuickWindow *window, void (*before)() = nullptr)
{
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [before] {
            const long long at = monotonicNs();
            if (before)
                before();
            std::printf("first_frame_ns=%lld\n", at);
            std::fflush(stdout);
            std::_Exit(0);
        },
        Qt::DirectConnection);
}

} // namespace bench
