// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace testing {

//! A server on loopback that notes the request line of every request exactly as it arrives, before
//! any parser reads it, and answers each whole request with one fixed answer: where a request
//! really went, whatever a server's parser would make of it.
class RequestLineRecorder final : public QTcpServer
{
public:
    explicit RequestLineRecorder(
        QByteArray answer = "HTTP/1.1 204 No Content\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
        : m_answer(std::move(answer))
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { read(socket); });
        });
        if (!listen(QHostAddress::LocalHost))
            qFatal("no free port");
    }

    [[nodiscard]] QUrl origin() const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(serverPort()));
    }
    //! "METHOD TARGET HTTP/1.1" of each request, in the order they came.
    [[nodiscard]] const QList<QByteArray> &lines() const { return m_lines; }

private:
    void read(QTcpSocket *socket)
    {
        QByteArray &bytes = m_pending[socket];
        bytes += socket->readAll();
        const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        qint64 bodySize = 0;
        for (const QByteArray &line : bytes.left(headEnd).split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                bodySize = line.mid(15).trimmed().toLongLong();
        }
        if (bytes.size() < headEnd + 4 + bodySize)
            return;
        m_lines << bytes.left(bytes.indexOf("\r\n"));
        m_pending.remove(socket);
        socket->write(m_answer);
        socket->disconnectFromHost();
    }

    QByteArray m_answer;
    QList<QByteArray> m_lines;
    QHash<QTcpSocket *, QByteArray> m_pending;
};

} // namespace testing
