// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QTcpServer>

class QTcpSocket;

//! Lets its owner wire up each socket before the HTTP server reads from it, so the owner sees a
//! request's first bytes and can drop a connection whose upload is still arriving.
class StandInTcpServer final : public QTcpServer
{
    Q_DISABLE_COPY_MOVE(StandInTcpServer)

public:
    using ConnectionHook = std::function<void(QTcpSocket *)>;

    StandInTcpServer(ConnectionHook beforeHandingOn, QObject *parent);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    ConnectionHook m_beforeHandingOn;
};
