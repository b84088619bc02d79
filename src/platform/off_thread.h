// SPDX-License-Identifier: MIT
#pragma once

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include <QCoroFuture>
#include <QCoroTask>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

//! Work that must not hold up the UI thread: one way to run it on a pool and await its result.
namespace platform {

//! A pool kept for the process's life and owned by the application's thread, so that first use on
//! a worker thread that then ends does not take the pool with it. `expiryTimeoutMs` < 0 keeps the
//! pool's default (idle threads are reused for a while); 0 ends each thread with its job.
[[nodiscard]] QThreadPool &makeLongLivedPool(int maxThreads, int expiryTimeoutMs = -1);

//! The pool for work started off the UI thread when no other is named. Never Qt's global pool: Qt's
//! raster painting splits large fills over that one and waits for them on the UI thread, so a
//! long job there would stop the window's frames until it ends.
[[nodiscard]] QThreadPool &workPool();

//! Runs `fn` on `pool` (workPool() when null) and resumes the awaiting coroutine on its own
//! thread with the result. Any exception `fn` throws arrives unchanged at the co_await (QtConcurrent
//! on its own would turn anything not derived from QException into QUnhandledException).
//!
//! g++ 12 mishandles a temporary with a destructor (a lambda capturing a container, say) that lives
//! across a suspension inside a co_await expression and corrupts the heap. So the job and its future
//! are named locals here, and callers name theirs too:
//!     auto job = [files] { ... };
//!     auto work = platform::runOffThread(std::move(job));
//!     auto result = co_await work;
template <typename Fn>
auto runOffThread(Fn fn, QThreadPool *pool = nullptr) -> QCoro::Task<std::invoke_result_t<Fn>>
{
    using R = std::invoke_result_t<Fn>;
    QThreadPool *target = pool ? pool : &workPool();
    if constexpr (std::is_void_v<R>) {
        auto job = [fn = std::move(fn)]() mutable -> std::exception_ptr {
            try {
                fn();
                return {};
            } catch (...) {
                return std::current_exception();
            }
        };
        QFuture<std::exception_ptr> future = QtConcurrent::run(target, std::move(job));
        const std::exception_ptr failure = co_await future;
        if (failure)
            std::rethrow_exception(failure);
    } else {
        struct Outcome
        {
            std::optional<R> value;
            std::exception_ptr failure;
        };
        auto job = [fn = std::move(fn)]() mutable {
            Outcome outcome;
            try {
                outcome.value.emplace(fn());
            } catch (...) {
                outcome.failure = std::current_exception();
            }
            return outcome;
        };
        QFuture<Outcome> future = QtConcurrent::run(target, std::move(job));
        Outcome outcome = co_await future;
        if (outcome.failure)
            std::rethrow_exception(outcome.failure);
        co_return std::move(*outcome.value);
    }
}

} // namespace platform
