// SPDX-License-Identifier: MIT
#include "services/no_shortener.h"

QCoro::Task<std::optional<QString>> NoShortener::shorten(QString)
{
    co_return std::nullopt;
}
