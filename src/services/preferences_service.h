// SPDX-License-Identifier: MIT
#pragma once

//! Holds the handle of the preference store; nothing is read or written through it yet.
class PreferencesService final
{
public:
    PreferencesService();
};
