// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>

#include <QAbstractHttpServer>
#include <QHash>
#include <QUrl>

#include "stand_in_answer.h"
#include "stand_in_request.h"

class QTcpSocket;

//! The stand-in's HTTP side: listens on loopback ports, one origin each, reads requests and sends
//! what it is told to, late, never, or by dropping the connection.
class StandInHttpServer final : public QAbstractHttpServer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StandInHttpServer)

public:
    //! Asked as soon as a request line is in, before the body has arrived: true drops the connection.
    using ArrivalCheck = std::function<bool(const StandInRequest &)>;
    //! Answers a request read whole, body included.
    using Responder = std::function<StandInAnswer(const StandInRequest &)>;

    StandInHttpServer(ArrivalCheck dropsOnArrival, Responder responder, QObject *parent = nullptr);
    ~StandInHttpServer() override;

    //! Listens on 127.0.0.1 at `port` (0: chosen by the system) too; the port it got, or nothing.
    [[nodiscard]] std::optional<quint16> listenOn(quint16 port);
    //! "http://127.0.0.1:PORT".
    [[nodiscard]] static QUrl originOf(quint16 port);

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    void watch(QTcpSocket *socket);
    void onBytesArriving(QTcpSocket *socket);
    static void deliver(QTcpSocket *socket, const StandInAnswer &answer);

    ArrivalCheck m_dropsOnArrival;
    Responder m_responder;
    //! Sockets whose current request has started arriving but has not been handled yet.
    QHash<QTcpSocket *, bool> m_requestInProgress;
};
