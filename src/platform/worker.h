// SPDX-License-Identifier: MIT
#pragma once

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include <QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

namespace platform {

//! Runs `fn` on the global thread pool and resumes the awaiting coroutine on its own thread with the
//! result. Any exception `fn` throws arrives unchanged at the co_await (QtConcurrent on its own
//! would turn anything not derived from QException into QUnhandledException).
template <typename Fn>
auto runInWorker(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn>>
{
    using R = std::invoke_result_t<Fn>;
    if constexpr (std::is_void_v<R>) {
        std::exception_ptr failure = co_await QtConcurrent::run([fn = std::move(fn)]() mutable {
            try {
                fn();
                return std::exception_ptr{};
            } catch (...) {
                return std::current_exception();
            }
        });
        if (failure)
            std::rethrow_exception(failure);
    } else {
        struct Outcome
        {
            std::optional<R> value;
            std::exception_ptr failure;
        };
        Outcome outcome = co_await QtConcurrent::run([fn = std::move(fn)]() mutable {
            Outcome o;
            try {
                o.value.emplace(fn());
            } catch (...) {
                o.failure = std::current_exception();
            }
            return o;
        });
        if (outcome.failure)
            std::rethrow_exception(outcome.failure);
        co_return std::move(*outcome.value);
    }
}

} // namespace platform
