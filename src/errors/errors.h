// SPDX-License-Identifier: MIT
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

#include <QString>

#include "errors/stack_trace.h"

//! Base of every failure Velmo raises: carries a message a user can read, and the stack where it
//! was raised (C++ exceptions carry none of their own).
class VelmoError : public std::runtime_error
{
public:
    explicit VelmoError(const QString &message)
        : std::runtime_error(message.toStdString()), m_stackTrace(platform::captureStackTrace(1))
    {
    }

    [[nodiscard]] QString message() const { return QString::fromUtf8(what()); }
    [[nodiscard]] const QString &stackTrace() const { return m_stackTrace; }

private:
    QString m_stackTrace;
};

//! A file or setting that was looked for does not exist.
class NotFoundError final : public VelmoError
{
public:
    using VelmoError::VelmoError;
};

//! A file that must hold something is empty.
class EmptyFileError final : public VelmoError
{
public:
    using VelmoError::VelmoError;
};

//! Something was read before it had been loaded or initialised.
class NotInitializedError final : public VelmoError
{
public:
    using VelmoError::VelmoError;
};

//! Something that is initialised once was initialised again.
class AlreadyInitializedError final : public VelmoError
{
public:
    using VelmoError::VelmoError;
};

//! An argument that the callee refuses (registering a service twice, for example).
class ArgumentError final : public VelmoError
{
public:
    using VelmoError::VelmoError;
};

//! A file system operation (read, write, create) failed.
class FileSystemError final : public VelmoError
{
public:
    using VelmoError::VelmoError;
    //! `message` in full, and `reason`, the file system's own words for why ("No space left on
    //! device"), for where the whole message is too long to show.
    FileSystemError(const QString &message, QString reason) : VelmoError(message), m_reason(std::move(reason))
    {
    }

    //! The file system's own words for why, when the thrower had them; otherwise the whole message.
    [[nodiscard]] QString reason() const { return m_reason.isEmpty() ? message() : m_reason; }

private:
    QString m_reason;
};

//! The work was cancelled by the person who started it: not a failure to report.
class CancelledError final : public VelmoError
{
public:
    using VelmoError::VelmoError;
};

//! The stack where `failure` was raised when it is a VelmoError; otherwise (C++ exceptions keep no
//! stack of their own) the stack of the code handling it, the nearest there is.
[[nodiscard]] inline QString stackTraceOf(const std::exception_ptr &failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const VelmoError &error) {
        return error.stackTrace();
    } catch (...) {
        return platform::captureStackTrace(1);
    }
}
