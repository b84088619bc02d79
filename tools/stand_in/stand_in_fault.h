// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include "stand_in_answer.h"
#include "stand_in_request.h"

//! A misbehaviour the stand-in plays for one of its services, so tests and the demo can watch the
//! program meet a refusing, slow, silent or broken server.
class StandInFault final
{
public:
    //! A reply that arrives with a success status but a body the program cannot use.
    enum class Malformed
    {
        None,
        NotJson,            //!< a text body
        JsonList,           //!< a JSON list instead of an object
        ContentWrongType,   //!< GitHub: "content" is a text, not an object
        MissingDownloadUrl, //!< GitHub: "content" without "download_url"
        NoResult,           //!< shortener: an object without "result"
    };

    //! Answer with this status. Without `body`, a 2xx status carries the usual success body and any
    //! other status a GitHub-like error object whose "message" is `message`.
    std::optional<int> status;
    std::optional<QByteArray> body;
    QString message;
    //! Extra response headers, such as Retry-After or the rate-limit headers.
    QList<QPair<QByteArray, QByteArray>> headers;
    //! Wait this long before answering (the answer itself is the usual one unless set otherwise).
    int delayMs = 0;
    //! Send the answer one byte at a time, this many milliseconds apart: never silent, never done.
    int trickleMs = 0;
    //! Never answer; the connection stays open.
    bool hang = false;
    //! Drop the connection as soon as the request starts to arrive, before it has been read whole.
    bool closeConnection = false;
    Malformed malformed = Malformed::None;
    //! Answer 307 with a Location on this origin plus the request's own path and query.
    QUrl redirectTo;
    //! Do what the request asks (commit the file, store the asset), then drop the connection
    //! instead of answering.
    bool dropReply = false;
    //! GitHub: the releases' upload addresses point at this origin instead of the stand-in's own.
    QUrl uploadOrigin;
    //! Uploads: take the request's body at this many bytes per second at most.
    qint64 throttleBytesPerSecond = 0;
    //! Play the fault only for requests whose method, a space and path contain this text.
    QByteArray requestFilter;
    //! Play the fault for this many requests, then behave again; unlimited when absent.
    std::optional<int> times;

    //! Reads a fault from query items: status, body, message, header ("Name: value", repeatable),
    //! retry-after, rate-limit, delay (ms), trickle (ms a byte), hang, close, malformed (not-json,
    //! json-list, content-wrong-type, missing-download-url, no-result), redirect, drop-reply,
    //! upload-origin, throttle (KiB per second), request, times. Unknown keys and bad values give
    //! an error text in `error`.
    [[nodiscard]] static std::optional<StandInFault> fromQuery(const QUrlQuery &query, QString *error);

    //! Whether the fault is played for `request` (see requestFilter).
    [[nodiscard]] bool appliesTo(const StandInRequest &request) const;

    //! A service's error object for a status and a message.
    using ErrorMaker = std::function<StandInAnswer(int status, const QString &message)>;
    //! What the fault answers in place of the service, when it answers for it: a 307 for `redirectTo`,
    //! or `status` with `body`, or, for a failure status without a body, `errorOf`'s object. Nothing
    //! when the service answers itself (and plays the rest of the fault).
    [[nodiscard]] std::optional<StandInAnswer> answerInstead(const StandInRequest &request,
                                                             const ErrorMaker &errorOf) const;
};
