// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QPair>
#include <QString>
#include <QUrl>

//! What came back for one request to GitHub: its answer, or why there was none.
struct GithubReply
{
    //! Why no answer came, when none did.
    enum class Failure
    {
        None,
        //! The network layer gave up: no connection, a dropped one, a failed TLS handshake.
        Network,
        //! No byte moved for longer than the inactivity limit.
        TimedOut,
        //! A redirect to another origin, or one too many, was not followed.
        RedirectRefused,
    };

    //! The HTTP status; 0 when there was no answer.
    int status = 0;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;
    Failure failure = Failure::None;
    //! The network layer's own code and words, for a Network failure.
    QNetworkReply::NetworkError networkError = QNetworkReply::NoError;
    QString networkErrorText;
    //! The inactivity limit that ran out, for a TimedOut failure.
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
