// SPDX-License-Identifier: MIT
#include "platform/os.h"

#include <QtGlobal>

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

} // namespace platform
