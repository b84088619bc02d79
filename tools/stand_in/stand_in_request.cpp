// SPDX-License-Identifier: MIT
#include "stand_in_request.h"

// Returns the value of the first header whose name matches, whatever its letter case.
std::optional<QByteArray> StandInRequest::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}
