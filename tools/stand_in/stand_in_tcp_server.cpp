// SPDX-License-Identifier: MIT
#include "stand_in_tcp_server.h"

#include <QTcpSocket>

StandInTcpServer::StandInTcpServer(ConnectionHook beforeHandingOn, QObject *parent)
    : QTcpServer(parent), m_beforeHandingOn(std::move(beforeHandingOn))
{
}

void StandInTcpServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // Slots run in the order they were connected: whatever the hook connects comes before the HTTP
    // server's own reading.
    m_beforeHandingOn(socket);
    addPendingConnection(socket);
}
