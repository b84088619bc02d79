// SPDX-License-Identifier: MIT
#include "services/expiry_clock.h"

#include <algorithm>
#include <utility>

#include <QTimer>

namespace {

class _SystemExpiryClock final : public ExpiryClock
{
public:
    _SystemExpiryClock()
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::VeryCoarseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
    }

    [[nodiscard]] QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }

    void wakeAt(const QDateTime &at, std::function<void()> due) override
    {
        m_at = at;
        m_due = std::move(due);
        // Never from within this call, even for a time past: the caller is not done yet.
        m_timer.start(waitFor(m_at));
    }

private:
    void look()
    {
        if (!m_due)
            return;
        if (now() < m_at) {
            m_timer.start(waitFor(m_at));
            return;
        }
        // The call may ask for the next wake: it is taken out first.
        std::function<void()> due = std::exchange(m_due, nullptr);
        due();
    }

    //! The timer counts the time the program runs, not the time on the clock: it looks again
    //! within a minute whatever the wait.
    [[nodiscard]] int waitFor(const QDateTime &at) const
    {
        return int(std::clamp<qint64>(now().msecsTo(at), 0, kLookAtLeastEvery));
    }

    static constexpr qint64 kLookAtLeastEvery = 60 * 1000;

    QTimer m_timer;
    QDateTime m_at;
    std::function<void()> m_due;
};

} // namespace

std::unique_ptr<ExpiryClock> ExpiryClock::system()
{
    return std::make_unique<_SystemExpiryClock>();
}
