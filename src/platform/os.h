// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

//! The platform checks every part of the program asks; a test or a developer tool can override the
//! answer so that the Windows and macOS behaviour runs (and is tested) on Linux.
namespace platform {

enum class Os
{
    Windows,
    MacOS,
    Linux,
    Other
};

//! The running platform, or the override when one is set.
[[nodiscard]] Os currentOs();

//! Replaces the answer of currentOs() until cleared with std::nullopt.
void setOsOverride(std::optional<Os> os);

[[nodiscard]] inline bool isWindows()
{
    return currentOs() == Os::Windows;
}
[[nodiscard]] inline bool isMacOS()
{
    return currentOs() == Os::MacOS;
}
[[nodiscard]] inline bool isWindowsOrMacOS()
{
    return isWindows() || isMacOS();
}
//! iOS or macOS: decides the icon style.
[[nodiscard]] inline bool isApple()
{
    return isMacOS();
}

//! Whether this Windows program runs on Wine rather than on Windows, asked of the running system
//! (Wine's ntdll exports its version; Windows' does not). Always false for a build for another
//! platform, and untouched by the override.
[[nodiscard]] bool runsUnderWine();

} // namespace platform
