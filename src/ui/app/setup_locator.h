// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

#include <QString>

//! Registers the services with the registry, constructing none of them, then logs how long
//! that took (together with the logger's creation) at debug level.
void setupLocator();

//! An elapsed time as H:MM:SS.ffffff: hours without leading zeros, then minutes, seconds and
//! microseconds, for example 0:00:00.002431.
[[nodiscard]] QString formatElapsed(std::chrono::microseconds elapsed);
