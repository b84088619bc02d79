// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractAnimation>
#include <QtQml/qqmlregistration.h>

#include <functional>

//! The home screen's pulse: t runs from 0 to 1 in each 1500 ms and starts again, and value follows
//! it from 0.4 to 1.0 on the ease-out curve. Frames come from Qt Quick's animation clock while it
//! runs; a pulse held while nobody can see it costs nothing, and when it runs again it picks up the
//! phase it would have reached had it never stopped, measured on a steady clock.
class PulseClock : public QAbstractAnimation
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(PulseClock)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(double t READ t NOTIFY phaseChanged)
    Q_PROPERTY(double value READ value NOTIFY phaseChanged)

public:
    //! Milliseconds on a clock that never goes back.
    using Clock = std::function<qint64()>;

    static constexpr int periodMs = 1500;

    explicit PulseClock(QObject *parent = nullptr);

    [[nodiscard]] bool running() const { return m_running; }
    void setRunning(bool running);

    [[nodiscard]] double t() const;
    [[nodiscard]] double value() const;

    //! Replaces the clock that measures how long the pulse was held. Give it before holding.
    void setClock(Clock clock);

    [[nodiscard]] int duration() const override { return -1; }

signals:
    void runningChanged();
    void phaseChanged();

protected:
    void updateCurrentTime(int currentTime) override;

private:
    void setPhase(qint64 phaseMs);
    void restartToResync();

    Clock m_clock;
    bool m_running = false;
    // Where the pulse is in its period, and where it was when the animation clock last started.
    qint64 m_phaseMs = 0;
    qint64 m_phaseAtStartMs = 0;
    // Whether the pulse has run and been held, and when it was held, on m_clock.
    bool m_held = false;
    qint64 m_heldAtMs = 0;
    bool m_resyncPending = false;
};
