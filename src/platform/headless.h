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

} // namespace platform
