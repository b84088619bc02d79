// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

#include "errors/errors.h"

//! A request that did not get an answer: no connection, a dropped connection, no bytes moving for
//! too long, or a redirect that was not followed.
class NetworkError final : public VelmoError
{
public:
    using VelmoError::VelmoError;
};

//! A web service answered, but not with what was asked for: a refusing status, or a reply of the
//! wrong shape. Carries the HTTP status.
class ReplyError final : public VelmoError
{
public:
    ReplyError(const QString &message, int status) : VelmoError(message), m_status(status) {}

    [[nodiscard]] int status() const { return m_status; }

private:
    int m_status;
};

//! A request's time limit as a message says it: "60 seconds" (or "1 second") for whole seconds,
//! "1500 ms" otherwise.
[[nodiscard]] inline QString describeTimeout(std::chrono::milliseconds timeout)
{
    if (timeout.count() == 1000)
        return QStringLiteral("1 second");
    if (timeout.count() % 1000 == 0)
        return QStringLiteral("%1 seconds").arg(timeout.count() / 1000);
    return QStringLiteral("%1 ms").arg(timeout.count());
}
