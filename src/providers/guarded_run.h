// SPDX-License-Identifier: MIT
#pragma once

#include <exception>
#include <functional>

#include <QCoroTask>
#include <QString>

//! The top-level handler of the guarded run: logs an error that escaped a task started from the UI
//! (or an event handler) at error level, with its text as message and error and its stack trace,
//! and lets the program go on.
void handleUncaughtError(std::exception_ptr failure);

//! The readable text of a failure: VelmoError::message(), std::exception::what(), or a generic text.
[[nodiscard]] QString errorText(std::exception_ptr failure);

//! Runs `action` now; a failure goes to handleUncaughtError() and no further, as an entry point
//! called by the QML engine needs.
void runGuarded(const std::function<void()> &action);

//! Starts (or keeps running) `task` without waiting for it. A failure goes to handleUncaughtError()
//! and then, when given, to `onFailure` with the error's readable text. Never drops a failure.
void startGuarded(QCoro::Task<void> task, std::function<void(const QString &reason)> onFailure = {});
