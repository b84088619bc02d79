// SPDX-License-Identifier: MIT
#include "ui/home/pulse_clock.h"

#include <QEasingCurve>
#include <QPointF>
#include <QTimer>

#include <chrono>

namespace {

// The animation clock counts milliseconds in an int since its start; well before that runs out
// (after 24 days), the pulse starts it again from the phase it has reached.
constexpr int restartAfterMs = 24 * 60 * 60 * 1000;

qint64 steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

const QEasingCurve &easeOut()
{
    static const QEasingCurve curve = [] {
        QEasingCurve bezier(QEasingCurve::BezierSpline);
        bezier.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        return bezier;
    }();
    return curve;
}

} // namespace

PulseClock::PulseClock(QObject *parent) : QAbstractAnimation(parent), m_clock(steadyMs) {}

void PulseClock::setRunning(bool running)
{
    if (running == m_running)
        return;
    m_running = running;
    if (running) {
        // The pulse begins at 0 the first time it runs; after a hold, the clock says where it is.
        if (m_held)
            setPhase(m_phaseMs + (m_clock() - m_heldAtMs));
        m_phaseAtStartMs = m_phaseMs;
        start();
    } else {
        stop();
        m_held = true;
        m_heldAtMs = m_clock();
    }
    emit runningChanged();
}

double PulseClock::t() const
{
    return double(m_phaseMs) / periodMs;
}

double PulseClock::value() const
{
    return 0.4 + 0.6 * easeOut().valueForProgress(t());
}

void PulseClock::setClock(Clock clock)
{
    m_clock = std::move(clock);
    if (!m_running)
        m_heldAtMs = m_clock();
}

void PulseClock::updateCurrentTime(int currentTime)
{
    setPhase(m_phaseAtStartMs + currentTime);
    if (currentTime >= restartAfterMs)
        restartToResync();
}

void PulseClock::setPhase(qint64 phaseMs)
{
    phaseMs %= periodMs;
    if (phaseMs == m_phaseMs)
        return;
    m_phaseMs = phaseMs;
    emit phaseChanged();
}

void PulseClock::restartToResync()
{
    // Not from within the animation clock's own update.
    if (m_resyncPending)
        return;
    m_resyncPending = true;
    QTimer::singleShot(0, this, [this] {
        m_resyncPending = false;
        if (!m_running)
            return;
        stop();
        m_phaseAtStartMs = m_phaseMs;
        start();
    });
}
