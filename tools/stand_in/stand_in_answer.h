// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

class QJsonArray;
class QJsonObject;

//! What the stand-in does with one request: send a status with a body and headers, now or later, or,
//! to play a fault, never answer or drop the connection.
class StandInAnswer final
{
public:
    enum class Delivery
    {
        Send,
        Hang,
        Drop
    };

    StandInAnswer(int status, QByteArray body = {},
                  QByteArray contentType = "application/json; charset=utf-8",
                  QList<QPair<QByteArray, QByteArray>> headers = {});

    //! A compact JSON body.
    [[nodiscard]] static StandInAnswer json(int status, const QJsonObject &object);
    [[nodiscard]] static StandInAnswer json(int status, const QJsonArray &array);
    //! Leaves the client waiting with the connection open.
    [[nodiscard]] static StandInAnswer hang();
    //! Closes the connection without a word.
    [[nodiscard]] static StandInAnswer drop();

    //! The phrase of the status line; also the message of an error that has no words of its own.
    [[nodiscard]] static QByteArray reasonPhrase(int status);

    int status;
    QByteArray body;
    //! Sent only with a body.
    QByteArray contentType;
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0;
    //! When above 0, the answer goes out one byte at a time, this many milliseconds apart.
    int trickleMs = 0;
    Delivery delivery = Delivery::Send;
};
