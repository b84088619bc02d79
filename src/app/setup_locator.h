// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <memory>

#include <QString>

class SettingsService;

//! Registers the services with the registry, constructing none of them, and last `settings`, the
//! settings the start-up has read, then logs how long that took (together with the logger's
//! creation) at debug level. The services made from the settings (the shortener, GitHub) are made
//! again from new ones on their next use whenever `settings` announces a change; work already
//! running finishes with the ones it started with.
void setupLocator(std::unique_ptr<SettingsService> settings);

//! An elapsed time as H:MM:SS.ffffff: hours without leading zeros, then minutes, seconds and
//! microseconds, for example 0:00:00.002431.
[[nodiscard]] QString formatElapsed(std::chrono::microseconds elapsed);
