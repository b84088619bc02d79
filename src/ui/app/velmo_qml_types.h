// SPDX-License-Identifier: MIT
#pragma once

//! Registers the C++ types of the `Velmo` QML module, once per process (later calls do nothing).
//! The module is linked in statically and has no plugin, so no import registers it: every program
//! and test that loads Velmo's QML calls this before its first engine loads anything.
void registerVelmoQmlTypes();
