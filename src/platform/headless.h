// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

namespace platform {

//! The one headless mode of Velmo's test runs, tools and benchmarks: the offscreen platform and the
//! software Qt Quick renderer, each unless the environment already names one (so a developer can
//! still watch a run on a real display). Takes effect only before the application object exists.
inline void selectHeadlessDisplay()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND"))
        qputenv("QT_QUICK_BACKEND", "software");
}

//! Whether a window can open at all: always on Windows and macOS; elsewhere when the environment
//! names a platform plugin (as the headless mode does) or a display, X11 or Wayland. A terminal on
//! a machine without a graphical session has none.
[[nodiscard]] inline bool displayAvailable()
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    return true;
#else
    return !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
#endif
}

} // namespace platform
