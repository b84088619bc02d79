// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QUrl>

//! What came back for one request sent with HttpClient: its answer, or why there was none.
struct HttpReply
{
    //! Why no answer came, when none did: the transport's failures, each told apart once here
    //! so that every caller can say it in its own words.
    enum class Failure
    {
        None,
        //! No answer began: no connection, a refused or dropped one, a failed TLS handshake.
        NoConnection,
        //! An answer began but broke off before its end.
        CutOff,
        //! A time limit ran out: `limit` says which, `timeout` how long it was.
        TimedOut,
        //! A redirect was not followed (to another origin, a less safe one, or one too many):
        //! `networkErrorText` says which.
        RedirectRefused,
        //! The redirects went round in a loop: the limit of redirects was reached on an address
        //! the request had been sent to before.
        RedirectLoop,
        //! The request's TransferControl was cancelled.
        Cancelled,
    };

    //! The HTTP status; 0 when there was no answer.
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    Failure failure = Failure::None;
    //! The network layer's own code and words, for a failure.
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    QString networkErrorText;
    //! Which of the request's time limits ran out, for a TimedOut failure.
    enum class Limit
    {
        None,
        Inactivity,
        Deadline,
        Answer,
    };
    Limit limit = Limit::None;
    //! The limit that ran out, for a TimedOut failure.
    std::chrono::milliseconds timeout{0};
    //! Where the request went last (after redirects).
    QUrl url;

    [[nodiscard]] bool answered() const { return failure == Failure::None && status > 0; }
    [[nodiscard]] bool succeeded() const { return answered() && status >= 200 && status < 300; }

    //! The value of the header `name` (compared without regard to case); empty when absent.
    [[nodiscard]] QByteArray header(const QByteArray &name) const
    {
        for (const auto &[key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        }
        return {};
    }
};
