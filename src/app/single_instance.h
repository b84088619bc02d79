// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>

#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class QLocalServer;
class QLocalSocket;

//! One Velmo per user and configuration folder: the first one started listens on a local socket
//! named after both, and one started later hands it the files it was given and ends, so that one
//! process keeps the history and shows every share. Test sandboxes, each with a configuration
//! folder of its own, and other users never meet.
class SingleInstance final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SingleInstance)

public:
    //! Where it stands once start() has answered.
    enum class Start
    {
        //! No other Velmo runs: this one listens (or, where it cannot, runs on its own).
        First,
        //! Another Velmo took the files.
        HandedOver,
    };

    //! For the Velmo whose settings and history are in `configFolder`.
    explicit SingleInstance(const QString &configFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    //! Hands `files` (absolute file addresses; none only brings the window forward) to the Velmo
    //! that listens already and gives HandedOver once it has taken them; with none listening, one
    //! left by a process that ended without closing it included, listens itself and gives First.
    //! Two started at once agree on which is first. VelmoError when another listens but does not
    //! take the files.
    [[nodiscard]] Start start(const QList<QUrl> &files);

    //! Where the files handed to this one go (each hand-over once, in order); those that came
    //! before there was a receiver go to it at once.
    void setReceiver(std::function<void(const QList<QUrl> &)> receiver);

    //! The socket's name: a path in the user's runtime folder (the temporary folder without one)
    //! on Unix, a pipe name elsewhere, after the user and the configuration folder.
    [[nodiscard]] static QString serverName(const QString &configFolder);

private:
    void listen();
    void take(QLocalSocket *socket);
    void deliver(const QList<QUrl> &files);

    QString m_name;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void(const QList<QUrl> &)> m_receiver;
    QList<QList<QUrl>> m_waiting;
};
