// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>

#include <QDateTime>

//! The time that shares expire by, and the one alarm the expiry of shares waits on: the system's
//! clock and a timer in the program, a clock the test moves by hand in the tests.
class ExpiryClock
{
public:
    virtual ~ExpiryClock() = default;

    //! Now, in UTC.
    [[nodiscard]] virtual QDateTime now() const = 0;
    //! Calls `due` once, on the thread that asked, when `at` has come (at once for a time already
    //! past); replaces the call asked for before, if it has not been made yet.
    virtual void wakeAt(const QDateTime &at, std::function<void()> due) = 0;

    //! The system's clock, with a timer that looks at it at least once a minute, so that neither
    //! a sleeping computer nor a clock set forward makes it late.
    [[nodiscard]] static std::unique_ptr<ExpiryClock> system();
};
