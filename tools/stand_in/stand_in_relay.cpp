// SPDX-License-Identifier: MIT
#include "stand_in_relay.h"

#include <algorithm>

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace {

// Small windows, so a slow relay holds the sender back instead of buffering its upload.
constexpr qint64 kWindow = 64 * 1024;
// How much may wait for the stand-in before reading from the client stops.
constexpr qint64 kMaxQueued = 1024 * 1024;
constexpr int kTickMs = 20;

//! One relayed connection: the client's bytes to the target, at the rate, and the answer back.
class Pipe final : public QObject
{
public:
    Pipe(QTcpSocket *client, quint16 targetPort, StandInRelay::Rate rate, QObject *parent)
        : QObject(parent), m_client(client), m_upstream(new QTcpSocket(this)), m_rate(std::move(rate))
    {
        m_client->setParent(this);
        m_client->setReadBufferSize(kWindow);
        m_client->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, int(kWindow));
        connect(m_client, &QTcpSocket::readyRead, this, &Pipe::forward);
        connect(m_upstream, &QTcpSocket::connected, this, &Pipe::forward);
        connect(m_upstream, &QTcpSocket::bytesWritten, this, &Pipe::forward);
        connect(m_upstream, &QTcpSocket::readyRead, this, [this] { m_client->write(m_upstream->readAll()); });
        connect(m_client, &QTcpSocket::disconnected, this, [this] {
            forward();
            m_upstream->disconnectFromHost();
            finishWhenBothClosed();
        });
        connect(m_upstream, &QTcpSocket::disconnected, this, [this] {
            m_client->write(m_upstream->readAll());
            m_client->disconnectFromHost();
            finishWhenBothClosed();
        });
        connect(&m_tick, &QTimer::timeout, this, [this] {
            const qint64 rate = m_rate();
            // At most a tenth of a second's worth saved up, so the rate holds from the start.
            m_allowance = std::min(m_allowance + rate * kTickMs / 1000, std::max<qint64>(rate / 10, 1));
            forward();
        });
        m_tick.start(kTickMs);
        m_upstream->connectToHost(QHostAddress::LocalHost, targetPort);
    }

private:
    void forward()
    {
        if (m_upstream->state() != QAbstractSocket::ConnectedState || m_upstream->bytesToWrite() > kMaxQueued)
            return;
        const qint64 rate = m_rate();
        qint64 wanted = m_client->bytesAvailable();
        if (rate > 0)
            wanted = std::min(wanted, m_allowance);
        if (wanted <= 0)
            return;
        const QByteArray bytes = m_client->read(wanted);
        if (rate > 0)
            m_allowance -= bytes.size();
        m_upstream->write(bytes);
    }

    void finishWhenBothClosed()
    {
        if (m_client->state() == QAbstractSocket::UnconnectedState &&
            m_upstream->state() == QAbstractSocket::UnconnectedState)
            deleteLater();
    }

    QTcpSocket *m_client;
    QTcpSocket *m_upstream;
    StandInRelay::Rate m_rate;
    QTimer m_tick;
    qint64 m_allowance = 0;
};

} // namespace

StandInRelay::StandInRelay(quint16 targetPort, Rate rate, QObject *parent)
    : QObject(parent), m_targetPort(targetPort), m_rate(std::move(rate))
{
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *client = m_server.nextPendingConnection())
            relay(client);
    });
}

std::optional<quint16> StandInRelay::listen(quint16 port)
{
    if (!m_server.listen(QHostAddress::LocalHost, port))
        return std::nullopt;
    return m_server.serverPort();
}

void StandInRelay::relay(QTcpSocket *client)
{
    new Pipe(client, m_targetPort, m_rate, this);
}
