// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <functional>

#include <QObject>

#include "errors/errors.h"

//! The link between a long piece of work and the person waiting for it: the work reports how far
//! it has come from whatever thread it runs on, the screen hears of it on this object's thread at
//! a bounded rate, and a cancel reaches the work wherever it is.
class TransferControl final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransferControl)

public:
    using Clock = std::function<std::chrono::milliseconds()>;
    //! Runs `task` on this object's thread once `delay` has passed.
    using Schedule = std::function<void(std::chrono::milliseconds delay, std::function<void()> task)>;

    //! How often progress may reach the screen, and the clock and timer that measure it.
    struct Timing
    {
        std::chrono::milliseconds interval{50};
        Clock clock = steadyClock();
        //! Empty: a timer of this object's.
        Schedule schedule;
    };

    explicit TransferControl(QObject *parent = nullptr);
    explicit TransferControl(Timing timing, QObject *parent = nullptr);

    //! Any thread: asks the work to stop. The first call emits `cancelRequested` on the calling
    //! thread; later calls do nothing.
    void cancel();
    //! Any thread.
    [[nodiscard]] bool isCancelled() const { return m_cancelled.load(); }
    //! Throws CancelledError when the work has been cancelled: for steps that check between parts.
    void throwIfCancelled() const;

    //! Any thread: `sent` of `total` bytes are out. Reaches `progressed` on this object's thread,
    //! at most once per interval; reports that come quicker are folded into the next delivery,
    //! which always carries the newest values, so the last report is never lost.
    void reportProgress(qint64 sent, qint64 total);

    [[nodiscard]] static Clock steadyClock();

signals:
    //! On this object's thread.
    void progressed(qint64 sent, qint64 total);
    //! On the thread that called cancel(): connect with a receiver on the thread that must act.
    void cancelRequested();

private:
    void deliver();

    Timing m_timing;
    std::atomic<bool> m_cancelled{false};
    std::atomic<qint64> m_sent{0};
    std::atomic<qint64> m_total{0};
    std::atomic<bool> m_deliveryPending{false};
    //! Read and written on this object's thread only.
    std::chrono::milliseconds m_lastDelivery{0};
    bool m_delivered = false;
};
