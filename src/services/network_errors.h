// SPDX-License-Identifier: MIT
#pragma once

#include "platform/errors.h"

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
