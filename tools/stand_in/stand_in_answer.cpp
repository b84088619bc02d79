// SPDX-License-Identifier: MIT
#include "stand_in_answer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

StandInAnswer::StandInAnswer(int status, QByteArray body, QByteArray contentType,
                             QList<QPair<QByteArray, QByteArray>> headers)
    : status(status), body(std::move(body)), contentType(std::move(contentType)), headers(std::move(headers))
{
}

StandInAnswer StandInAnswer::json(int status, const QJsonObject &object)
{
    return StandInAnswer{status, QJsonDocument(object).toJson(QJsonDocument::Compact)};
}

StandInAnswer StandInAnswer::json(int status, const QJsonArray &array)
{
    return StandInAnswer{status, QJsonDocument(array).toJson(QJsonDocument::Compact)};
}

StandInAnswer StandInAnswer::hang()
{
    // Status 0 is only a filler, since nothing is sent for this delivery; read delivery before
    // status.
    StandInAnswer answer{0};
    answer.delivery = Delivery::Hang;
    return answer;
}

StandInAnswer StandInAnswer::drop()
{
    StandInAnswer answer{0};
    answer.delivery = Delivery::Drop;
    return answer;
}

QByteArray StandInAnswer::reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 302:
        return "Found";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    // A fault may ask for any status from 100 to 599, so a code not listed, such as 418, still
    // gets a phrase.
    default:
        return "Status";
    }
}
