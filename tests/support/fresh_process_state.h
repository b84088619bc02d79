// SPDX-License-Identifier: MIT
#pragma once

#include <QList>

#include "platform/dotenv.h"
#include "platform/os.h"
#include "services/locator.h"
#include "services/logger.h"

namespace testing {

//! Starts a test case from an empty registry, unloaded settings, a fresh logger whose developer-log
//! entries go to `entries`, and the Linux platform.
inline void startFromFreshProcessState(QList<DeveloperLogEntry> &entries)
{
    platform::setOsOverride(platform::Os::Linux);
    locator().reset();
    dotenv().clear();
    Logger::reset();
    entries.clear();
    Logger::setDeveloperLogSink([&entries](const DeveloperLogEntry &entry) { entries << entry; });
}

//! Leaves nothing of a test case behind for the next one.
inline void clearProcessState()
{
    locator().reset();
    dotenv().clear();
    Logger::reset();
    platform::setOsOverride(std::nullopt);
}

} // namespace testing
