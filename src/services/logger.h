// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QString>

//! The one process-wide logger. Progress goes out at debug level, failures at error level.
class Logger final
{
public:
    //! Logs a progress line.
    void debug(const QString &message);
    //! Logs a failure with the error's text and the stack where it happened, each when known.
    void error(const QString &message, const std::optional<QString> &error = std::nullopt,
               const std::optional<QString> &stackTrace = std::nullopt);
};

//! The process-wide logger, created on first use.
[[nodiscard]] Logger &logger();
