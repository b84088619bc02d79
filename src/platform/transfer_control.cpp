// SPDX-License-Identifier: MIT
#include "platform/transfer_control.h"

#include <QTimer>

TransferControl::TransferControl(QObject *parent, std::chrono::milliseconds interval, Clock clock)
    : QObject(parent), m_interval(interval), m_clock(std::move(clock))
{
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
    m_total.store(total);
    m_sent.store(sent);
    // One delivery waits at a time; it reads the newest values when it runs, so none is lost.
    if (m_deliveryPending.exchange(true))
        return;
    QMetaObject::invokeMethod(this, &TransferControl::deliver, Qt::QueuedConnection);
}

void TransferControl::deliver()
{
    const std::chrono::milliseconds now = m_clock();
    if (m_lastDelivery.count() >= 0 && now - m_lastDelivery < m_interval) {
        QTimer::singleShot(m_interval - (now - m_lastDelivery), this, &TransferControl::deliver);
        return;
    }
    m_lastDelivery = now;
    m_deliveryPending.store(false);
    emit progressed(m_sent.load(), m_total.load());
}
