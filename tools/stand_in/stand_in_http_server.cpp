// SPDX-License-Identifier: MIT
#include "stand_in_http_server.h"

#include <utility>

#include <QHttpServerRequest>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTimer>

#include "stand_in_tcp_server.h"

namespace {

// Serves HTTP on loopback ports, with the answers supplied by a callback. Sockets are watched as
// soon as the TCP server hands them over, so the arrival check can judge a peeked request line
// before the body is in. handleRequest() later passes the whole request to the responder, and
// deliver() writes the raw answer, leaves the client waiting or aborts. m_requestInProgress links
// the two stages: the first bytes set a socket's flag and handleRequest() clears it.
QByteArray methodName(QHttpServerRequest::Method method)
{
    using Method = QHttpServerRequest::Method;
    static const std::pair<Method, const char *> kNames[] = {
        {Method::Get, "GET"},     {Method::Put, "PUT"},   {Method::Delete, "DELETE"},
        {Method::Post, "POST"},   {Method::Head, "HEAD"}, {Method::Options, "OPTIONS"},
        {Method::Patch, "PATCH"},
    };
    for (const auto &[known, name] : kNames) {
        if (known == method)
            return name;
    }
    return "UNKNOWN";
}

// Content-Length is written even for an empty body, so a client on a kept-open connection knows
// where the answer ends; Content-Type appears only when there is a body to describe.
QByteArray wireFormOf(const StandInAnswer &answer)
{
    QByteArray out = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' +
                     StandInAnswer::reasonPhrase(answer.status) + "\r\n";
    if (!answer.body.isEmpty())
        out += "Content-Type: " + answer.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    for (const auto &[name, value] : answer.headers)
        out += name + ": " + value + "\r\n";
    out += "\r\n" + answer.body;
    return out;
}

// Callers run inside the socket's own signal or the HTTP server's handling of it, so the abort
// waits for the next turn of the event loop. With the socket as context, nothing fires if it is
// destroyed first.
void abortSoon(QTcpSocket *socket)
{
    QTimer::singleShot(0, socket, [socket] { socket->abort(); });
}

} // namespace

StandInHttpServer::StandInHttpServer(ArrivalCheck dropsOnArrival, Responder responder, QObject *parent)
    : QAbstractHttpServer(parent), m_dropsOnArrival(std::move(dropsOnArrival)),
      m_responder(std::move(responder))
{
}

StandInHttpServer::~StandInHttpServer()
{
    // Sockets go while the bookkeeping they report to still exists.
    qDeleteAll(findChildren<QTcpServer *>());
}

std::optional<quint16> StandInHttpServer::listenOn(quint16 port)
{
    // As a child of this object the server lives until the destructor, so each successful call
    // adds one more port.
    auto *server = new StandInTcpServer([this](QTcpSocket *socket) { watch(socket); }, this);
    if (!server->listen(QHostAddress::LocalHost, port)) {
        delete server;
        return std::nullopt;
    }
    bind(server);
    return server->serverPort();
}

QUrl StandInHttpServer::originOf(quint16 port)
{
    // The address is spelt out because the listeners are IPv4 only, while "localhost" may resolve
    // to ::1.
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
}

void StandInHttpServer::watch(QTcpSocket *socket)
{
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onBytesArriving(socket); });
    // Without this a new socket allocated at the same address could inherit a set flag and skip
    // its arrival check.
    connect(socket, &QObject::destroyed, this, [this, socket] { m_requestInProgress.remove(socket); });
}

void StandInHttpServer::onBytesArriving(QTcpSocket *socket)
{
    // Only the first bytes of a request say what it is; the rest is the HTTP server's business.
    if (m_requestInProgress.value(socket))
        return;
    m_requestInProgress.insert(socket, true);

    // Peeking leaves the bytes in the buffer for the HTTP server to read.
    const QByteArray head = socket->peek(8192);
    const QByteArray requestLine = head.left(head.indexOf("\r\n"));
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() < 2)
        return;
    const QByteArray target = parts.at(1);
    const qsizetype question = target.indexOf('?');
    // "GET /a/b?x=1 HTTP/1.1" gives the path "/a/b" and the query "x=1"; headers and body stay
    // empty at this stage.
    StandInRequest request;
    request.method = parts.at(0);
    request.path = question < 0 ? target : target.left(question);
    request.query = question < 0 ? QByteArray() : target.mid(question + 1);
    request.localPort = socket->localPort();
    if (m_dropsOnArrival(request))
        abortSoon(socket);
}

bool StandInHttpServer::handleRequest(const QHttpServerRequest &httpRequest, QTcpSocket *socket)
{
    // This request is complete, so the next bytes on the socket begin a new one and are checked
    // again.
    m_requestInProgress.insert(socket, false);

    StandInRequest request;
    request.method = methodName(httpRequest.method());
    // Kept encoded, so that a "%2F" inside a name is not taken for a separator when routes split
    // the path.
    request.path = httpRequest.url().path(QUrl::FullyEncoded).toUtf8();
    request.query = httpRequest.url().query(QUrl::FullyEncoded).toUtf8();
    request.headers = httpRequest.headers();
    request.body = httpRequest.body();
    request.bodySize = request.body.size();
    request.localPort = socket->localPort();
    deliver(socket, m_responder(request));
    return true;
}

void StandInHttpServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    deliver(socket, StandInAnswer::json(404, QJsonObject{{"message", "Not Found"}}));
}

void StandInHttpServer::deliver(QTcpSocket *socket, const StandInAnswer &answer)
{
    switch (answer.delivery) {
    case StandInAnswer::Delivery::Hang:
        return;
    case StandInAnswer::Delivery::Drop:
        abortSoon(socket);
        return;
    case StandInAnswer::Delivery::Send:
        break;
    }
    // Built now and copied into the lambda, since the timers may fire after the answer is gone.
    const QByteArray out = wireFormOf(answer);
    // The socket is the timers' context (and the trickle timer's parent): a client that gave up
    // meanwhile gets nothing more.
    const int trickleMs = answer.trickleMs;
    const auto send = [socket, out, trickleMs] {
        if (trickleMs <= 0) {
            socket->write(out);
            return;
        }
        auto *trickle = new QTimer(socket);
        QObject::connect(trickle, &QTimer::timeout, socket,
                         [socket, trickle, out, sent = qsizetype(0)]() mutable {
                             // One byte leaves per tick, headers included: 120 bytes at 10 ms take
                             // 1.2 seconds, then the timer deletes itself.
                             socket->write(out.mid(sent++, 1));
                             if (sent >= out.size())
                                 trickle->deleteLater();
                         });
        trickle->start(trickleMs);
    };
    if (answer.delayMs <= 0)
        send();
    else
        QTimer::singleShot(answer.delayMs, socket, send);
}
