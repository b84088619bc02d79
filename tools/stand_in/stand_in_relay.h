// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QTcpServer>

//! A second front door: passes every connection it takes on to a port of the stand-in, the bytes
//! towards it no faster than a rate it asks for each time, so a test can watch an upload in flight.
class StandInRelay final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StandInRelay)

public:
    //! Bytes per second towards the stand-in; 0 for no limit.
    using Rate = std::function<qint64()>;

    StandInRelay(quint16 targetPort, Rate rate, QObject *parent = nullptr);

    //! Listens on 127.0.0.1 at `port` (0: chosen by the system); the port it got, or nothing.
    [[nodiscard]] std::optional<quint16> listen(quint16 port = 0);

private:
    void relay(QTcpSocket *client);

    QTcpServer m_server;
    quint16 m_targetPort;
    Rate m_rate;
};
