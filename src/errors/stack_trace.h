// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

namespace platform {

//! The calling thread's stack as text, one frame a line ("#0 function (module)"), innermost first,
//! leaving out `skip` frames above the caller. Empty where the platform offers no stack walk.
[[nodiscard]] QString captureStackTrace(int skip = 0);

} // namespace platform
