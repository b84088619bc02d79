// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <functional>

#include <QObject>

#include "platform/errors.h"

//! The work was cancelled by the person who started it; not a failure to report.
class CancelledError final : public VelmoError
{
public:
    using VelmoError::VelmoError;
};

//! The link between a long piece of work and the person waiting for it: the work reports how far
//! it has come from whatever thread it runs on, the screen hears of it on this object's thread at
//! a bounded rate, and a cancel reaches the work wherever it is.
class TransferControl final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TransferControl)

public:
    using Clock = std::function<std::chrono::milliseconds()>;

    //! Progress reaches `progressed` at most once per `interval`; `clock` measures it.
    explicit TransferControl(QObject *parent = nullptr,
                             std::chrono::milliseconds interval = std::chrono::milliseconds(50),
                             Clock clock = steadyClock());

    //! Any thread: asks the work to stop. The first call emits `cancelRequested` on the calling
    //! thread; later calls do nothing.
    void cancel();
    //! Any thread.
    [[nodiscard]] bool isCancelled() const { return m_cancelled.load(); }
    //! Throws CancelledError when the work has been cancelled: for steps that check between parts.
    void throwIfCancelled() const;

    //! Any thread: `sent` of `total` bytes are out. The last report always arrives, the others at
    //! most once per interval, and always on this object's thread.
    void reportProgress(qint64 sent, qint64 total);

    [[nodiscard]] static Clock steadyClock();

signals:
    //! On this object's thread.
    void progressed(qint64 sent, qint64 total);
    //! On the thread that called cancel(): connect with a queued connection to act elsewhere.
    void cancelRequested();

private:
    void deliver();

    std::chrono::milliseconds m_interval;
    Clock m_clock;
    std::atomic<bool> m_cancelled{false};
    std::atomic<qint64> m_sent{0};
    std::atomic<qint64> m_total{0};
    std::atomic<bool> m_deliveryPending{false};
    //! Read and written on this object's thread only.
    std::chrono::milliseconds m_lastDelivery{-1};
};
