// SPDX-License-Identifier: MIT
#pragma once

#include <QAnimationDriver>

namespace quick_support {

//! Drives every Qt Quick animation and QML timer from a clock the test moves by hand, so timings
//! are checked without waiting for them.
class ManualAnimationDriver final : public QAnimationDriver
{
public:
    //! Moves the clock by `ms` in steps of at most one 60 Hz frame, as a running window would.
    void advanceBy(qint64 ms)
    {
        while (ms > 0) {
            const qint64 step = std::min<qint64>(ms, 16);
            m_elapsed += step;
            ms -= step;
            advance();
        }
    }
    [[nodiscard]] qint64 elapsed() const override { return m_elapsed; }

private:
    qint64 m_elapsed = 0;
};

} // namespace quick_support
