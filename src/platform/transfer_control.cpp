// SPDX-License-Identifier: MIT
#include "platform/transfer_control.h"

#include <QTimer>

TransferControl::TransferControl(QObject *parent) : TransferControl(Timing(), parent) {}

TransferControl::TransferControl(Timing timing, QObject *parent)
    : QObject(parent), m_timing(std::move(timing))
{
    if (!m_timing.schedule) {
        m_timing.schedule = [this](std::chrono::milliseconds delay, std::function<void()> task) {
            QTimer::singleShot(delay, this, std::move(task));
        };
    }
}

TransferControl::Clock TransferControl::steadyClock()
{
    return [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    };
}

void TransferControl::cancel()
{
    if (m_cancelled.exchange(true))
        return;
    emit cancelRequested();
}

void TransferControl::throwIfCancelled() const
{
    if (isCancelled())
        throw CancelledError(QStringLiteral("Sharing cancelled."));
}

void TransferControl::reportProgress(qint64 sent, qint64 total)
{
    // Both values of one report are stored before a delivery can be asked for; a delivery that
    // runs between the two stores is followed by another, as the flag is cleared before reading.
    m_total.store(total);
    m_sent.store(sent);
    if (m_deliveryPending.exchange(true))
        return;
    QMetaObject::invokeMethod(this, &TransferControl::deliver, Qt::QueuedConnection);
}

void TransferControl::deliver()
{
    const std::chrono::milliseconds now = m_timing.clock();
    const std::chrono::milliseconds since = now - m_lastDelivery;
    if (m_delivered && since < m_timing.interval) {
        m_timing.schedule(m_timing.interval - since, [this] { deliver(); });
        return;
    }
    m_lastDelivery = now;
    m_delivered = true;
    m_deliveryPending.store(false);
    emit progressed(m_sent.load(), m_total.load());
}
