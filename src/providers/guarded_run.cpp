// SPDX-License-Identifier: MIT
#include "providers/guarded_run.h"

#include "errors/errors.h"
#include "services/logger.h"

namespace {

// Awaits the task so that every failure, whatever its type, reaches the handler.
QCoro::Task<void> guard(QCoro::Task<void> task, std::function<void(const QString &reason)> onFailure)
{
    try {
        co_await task;
    } catch (...) {
        const std::exception_ptr failure = std::current_exception();
        handleUncaughtError(failure);
        if (onFailure)
            onFailure(errorText(failure));
    }
}

} // namespace

QString errorText(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const VelmoError &error) {
        return error.message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void handleUncaughtError(std::exception_ptr failure)
{
    const QString text = errorText(failure);
    const QString stackTrace = stackTraceOf(failure);
    logger().error(text, text, stackTrace.isEmpty() ? std::nullopt : std::optional(stackTrace));
}

void startGuarded(QCoro::Task<void> task, std::function<void(const QString &reason)> onFailure)
{
    // The guarding task finishes on its own; nobody needs to hold it.
    (void)guard(std::move(task), std::move(onFailure));
}

void runGuarded(const std::function<void()> &action)
{
    try {
        action();
    } catch (...) {
        handleUncaughtError(std::current_exception());
    }
}
