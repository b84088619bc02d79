// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

#include "services/logger.h"

namespace testing {

//! Holds the one-shot tasks the logger schedules (its file writes, one second after each call)
//! until the test lets them run. Copies share what they hold, so the seam may outlive the test.
class HeldScheduler final
{
public:
    struct Pending
    {
        std::chrono::milliseconds delay;
        LoggerSeams::Task task;
    };

    //! The logger's scheduling seam, holding every task here instead of running it.
    [[nodiscard]] auto seam() const
    {
        return [pending = m_pending](std::chrono::milliseconds delay, LoggerSeams::Task task) {
            pending->push_back({delay, std::move(task)});
        };
    }

    [[nodiscard]] const std::vector<Pending> &pending() const { return *m_pending; }

    //! Runs every task held so far, in the order they were scheduled.
    void runAll() const
    {
        const std::vector<Pending> due = std::exchange(*m_pending, {});
        for (const Pending &p : due)
            p.task();
    }

    //! Forgets every task held.
    void clear() const { m_pending->clear(); }

private:
    std::shared_ptr<std::vector<Pending>> m_pending = std::make_shared<std::vector<Pending>>();
};

} // namespace testing
