// SPDX-License-Identifier: MIT
#include "platform/os.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace platform {
namespace {

std::optional<Os> &overrideSlot()
{
    static std::optional<Os> slot;
    return slot;
}

constexpr Os nativeOs()
{
#if defined(Q_OS_WIN)
    return Os::Windows;
#elif defined(Q_OS_MACOS)
    return Os::MacOS;
#elif defined(Q_OS_LINUX)
    return Os::Linux;
#else
    return Os::Other;
#endif
}

} // namespace

Os currentOs()
{
    return overrideSlot().value_or(nativeOs());
}

void setOsOverride(std::optional<Os> os)
{
    overrideSlot() = os;
}

bool runsUnderWine()
{
#ifdef Q_OS_WIN
    static const bool wine = [] {
        const HMODULE ntdll = ::GetModuleHandleW(L"ntdll.dll");
        return ntdll && ::GetProcAddress(ntdll, "wine_get_version") != nullptr;
    }();
    return wine;
#else
    return false;
#endif
}

} // namespace platform
