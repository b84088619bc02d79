// SPDX-License-Identifier: MIT
#pragma once

#include <QAnimationDriver>

namespace quick_support {

//! Drives every Qt Quick animation and QML timer from a clock the test moves by hand, so timings
//! are checked without waiting for them.
class ManualAnimationDriver final : public QAnimationDriver
{
public:
    //! Moves the clock by `ms` in steps of at most one 60 Hz frame, as a running window would. A
    //! stopped driver (nothing animates) lets the time pass without a tick, as a real one does.
    void advanceBy(qint64 ms)
    {
        while (ms > 0) {
            const qint64 step = std::min<qint64>(ms, 16);
            m_total += step;
            ms -= step;
            if (isRunning())
                advance();
        }
    }

    //! Time since the driver last started, as Qt's animation timer expects: the clock goes on
    //! while nothing animates and the driver is stopped, and that time is no animation's.
    [[nodiscard]] qint64 elapsed() const override { return m_total - m_startedAt; }

    void start() override
    {
        m_startedAt = m_total;
        QAnimationDriver::start();
    }

private:
    qint64 m_total = 0;
    qint64 m_startedAt = 0;
};

} // namespace quick_support
