// SPDX-License-Identifier: MIT
#pragma once

#include <QList>

#include "platform/os.h"
#include "services/locator.h"
#include "services/logger.h"

namespace testing {

//! Leaves nothing of a test case behind for the next one: an empty registry (and with it no
//! settings), a fresh logger without secrets or sink, and the platform's own answer to the
//! platform checks.
inline void resetProcessState()
{
    locator().reset();
    Logger::reset();
    platform::setOsOverride(std::nullopt);
}

//! Starts a test case from a reset process on the Linux platform, with the developer-log entries
//! going to `entries`.
inline void startFromFreshProcessState(QList<DeveloperLogEntry> &entries)
{
    resetProcessState();
    platform::setOsOverride(platform::Os::Linux);
    entries.clear();
    Logger::setDeveloperLogSink([&entries](const DeveloperLogEntry &entry) { entries << entry; });
}

} // namespace testing
