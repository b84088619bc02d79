// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

#include <QString>

//! Registers the services with the registry, constructing none of them, then logs how long
//! that took (together with the logger's creation) at debug level.
void setupLocator();

//! Brings settings loaded anew (saved from the setup page) to the services: those made from the
//! settings are made again from them on their next use; work already running finishes with the
//! ones it started with.
void applyReloadedSettings();

//! An elapsed time as H:MM:SS.ffffff: hours without leading zeros, then minutes, seconds and
//! microseconds, for example 0:00:00.002431.
[[nodiscard]] QString formatElapsed(std::chrono::microseconds elapsed);
