// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include <QString>

#include "services/settings_service.h"

namespace testing {

//! The settings service of a start-up whose settings file holds `text`, read from memory.
[[nodiscard]] inline std::unique_ptr<SettingsService> loadedSettings(const QString &text)
{
    auto settings = std::make_unique<SettingsService>();
    settings->loadFromText(text);
    return settings;
}

} // namespace testing
