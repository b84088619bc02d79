// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <utility>

#include <QDateTime>

#include "services/expiry_clock.h"

namespace quick_support {

//! A clock for the expiry of shares that stands still until it is moved: a test or a picture
//! decides what time it is, and the alarm rings when the time is moved past it. Copies of the
//! handle move the same clock, so the test keeps one while the service owns the other.
class DrivenExpiryClock final : public ExpiryClock
{
public:
    struct Shared
    {
        QDateTime now;
        QDateTime wakeAt;
        std::function<void()> due;
    };

    explicit DrivenExpiryClock(QDateTime now) : m_shared(std::make_shared<Shared>())
    {
        m_shared->now = now.toUTC();
    }

    //! Another clock on the same time and alarm, to hand to the service.
    [[nodiscard]] std::unique_ptr<ExpiryClock> handle() const
    {
        return std::unique_ptr<ExpiryClock>(new DrivenExpiryClock(m_shared));
    }

    [[nodiscard]] QDateTime now() const override { return m_shared->now; }
    void wakeAt(const QDateTime &at, std::function<void()> due) override
    {
        m_shared->wakeAt = at;
        m_shared->due = std::move(due);
    }

    //! Whether an alarm is set, and for when.
    [[nodiscard]] bool waiting() const { return bool(m_shared->due); }
    [[nodiscard]] QDateTime wakeTime() const { return m_shared->wakeAt; }

    //! Moves the time on by `by`, ringing the alarm each time it is passed on the way, at the time
    //! it was set for, as a real clock would.
    void advance(std::chrono::seconds by)
    {
        const QDateTime target = m_shared->now.addSecs(by.count());
        while (m_shared->due && m_shared->wakeAt <= target) {
            m_shared->now = std::max(m_shared->now, m_shared->wakeAt);
            std::function<void()> due = std::exchange(m_shared->due, nullptr);
            due();
        }
        m_shared->now = target;
    }

private:
    explicit DrivenExpiryClock(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

    std::shared_ptr<Shared> m_shared;
};

} // namespace quick_support
