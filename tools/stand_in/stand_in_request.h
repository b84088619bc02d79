// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QPair>

//! One request as it arrived at the stand-in, kept for the routes that answer it and for the log.
class StandInRequest final
{
public:
    QByteArray method;
    //! The percent-encoded path, as on the request line.
    QByteArray path;
    //! The percent-encoded query, without the "?".
    QByteArray query;
    //! Header names keep the client's spelling; look them up with header().
    QList<QPair<QByteArray, QByteArray>> headers;
    qint64 bodySize = 0;
    //! In the log, empty unless bodies are recorded (see StandInServer::setRecordBodies()).
    QByteArray body;
    //! The port it arrived on, which tells the stand-in's origins apart.
    quint16 localPort = 0;

    [[nodiscard]] std::optional<QByteArray> header(const QByteArray &name) const;
};
