// SPDX-License-Identifier: MIT
#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

#include "errors/errors.h"
#include "services/logger.h"

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

// What one Velmo says to another: a first line that names the exchange, one file address a line
// (fully encoded, so the bytes of any name pass), an empty line; the answer, once the files are
// taken.
const QByteArray kGreeting = "VELMO-FILES 1\n";
const QByteArray kTaken = "TAKEN\n";
// More than the addresses of thousands of files; a peer that sends more is not a Velmo.
constexpr qsizetype kMostBytes = qsizetype(64) << 20;
constexpr int kConnectMs = 2000;
// The first Velmo may still be setting up its window when it is asked.
constexpr int kAnswerMs = 30000;

QString userPart()
{
#ifdef Q_OS_UNIX
    return QString::number(::getuid());
#else
    return QString::fromLatin1(
        QCryptographicHash::hash(qEnvironmentVariable("USERNAME").toUtf8(), QCryptographicHash::Sha256)
            .toHex()
            .left(8));
#endif
}

} // namespace

SingleInstance::SingleInstance(const QString &configFolder, QObject *parent)
    : QObject(parent), m_name(serverName(configFolder))
{
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::serverName(const QString &configFolder)
{
    const QByteArray folder = QDir::cleanPath(QFileInfo(configFolder).absoluteFilePath()).toUtf8();
    const QString name =
        QStringLiteral("velmo-%1-%2")
            .arg(userPart(),
                 QString::fromLatin1(
                     QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(16)));
#ifdef Q_OS_UNIX
    // The user's own folder where there is one: in the shared temporary folder another user could
    // take the name first.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QString place = !runtime.isEmpty() && QFileInfo(runtime).isDir() ? runtime : QDir::tempPath();
    return QDir(place).filePath(name);
#else
    return name;
#endif
}

SingleInstance::Start SingleInstance::start(const QList<QUrl> &files)
{
    // Two started at once would each find no one listening and both listen: the one that has the
    // lock asks and listens, the other then asks it.
    QLockFile starting(m_name + QStringLiteral(".lock"));
    starting.setStaleLockTime(10000);
    if (!starting.tryLock(kConnectMs + 5000))
        logger().debug(QStringLiteral("Starting without the start-up lock ") + starting.fileName());

    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(kConnectMs)) {
        listen();
        return Start::First;
    }
    // The one that listens is found; the next one started may ask it too.
    starting.unlock();
    QByteArray message = kGreeting;
    for (const QUrl &file : files)
        message += file.toEncoded(QUrl::FullyEncoded) + '\n';
    message += '\n';
    socket.write(message);
    QByteArray answer;
    while (!answer.contains(kTaken)) {
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(kAnswerMs);
        if (!socket.waitForReadyRead(kAnswerMs) && socket.bytesAvailable() == 0)
            break;
        answer += socket.readAll();
    }
    if (!answer.contains(kTaken)) {
        throw VelmoError(QStringLiteral("Velmo is running already but did not take the files: %1")
                             .arg(socket.errorString()));
    }
    return Start::HandedOver;
}

void SingleInstance::listen()
{
    auto server = std::make_unique<QLocalServer>();
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // No one answered: what is there was left by a Velmo that ended without closing it.
    QLocalServer::removeServer(m_name);
    if (!server->listen(m_name)) {
        logger().error(QStringLiteral("Velmo runs on its own"),
                       QStringLiteral("Cannot listen on %1 for other Velmo starts: %2")
                           .arg(m_name, server->errorString()),
                       QString());
        return;
    }
    connect(server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *socket = m_server->nextPendingConnection())
            take(socket);
    });
    m_server = std::move(server);
}

void SingleInstance::take(QLocalSocket *socket)
{
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    // A peer that says nothing is not kept waiting for.
    QTimer::singleShot(kAnswerMs, socket, [socket] { socket->abort(); });
    auto received = std::make_shared<QByteArray>();
    const auto read = [this, socket, received] {
        *received += socket->readAll();
        if (received->size() > kMostBytes || !kGreeting.startsWith(received->left(kGreeting.size()))) {
            socket->abort();
            return;
        }
        const qsizetype end = received->indexOf("\n\n", kGreeting.size() - 1);
        if (end < 0)
            return;
        QList<QUrl> files;
        const QByteArray lines = received->mid(kGreeting.size(), end + 1 - kGreeting.size());
        for (const QByteArray &line : lines.split('\n')) {
            const QUrl file = QUrl::fromEncoded(line, QUrl::StrictMode);
            if (!line.isEmpty() && file.isValid())
                files << file;
        }
        received->clear();
        socket->write(kTaken);
        socket->disconnectFromServer();
        deliver(files);
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    if (socket->bytesAvailable() > 0)
        read();
}

void SingleInstance::setReceiver(std::function<void(const QList<QUrl> &)> receiver)
{
    m_receiver = std::move(receiver);
    const QList<QList<QUrl>> waiting = std::exchange(m_waiting, {});
    for (const QList<QUrl> &files : waiting)
        deliver(files);
}

void SingleInstance::deliver(const QList<QUrl> &files)
{
    if (!m_receiver) {
        m_waiting << files;
        return;
    }
    m_receiver(files);
}
