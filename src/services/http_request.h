// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <memory>

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QUrl>

//! One request as HttpClient sends it: what goes on the wire and how long it may take.
struct HttpRequest
{
    QByteArray method = "GET";
    QUrl url;
    //! Sent in this order, before the transport's own (Host, Connection...). An Authorization
    //! header makes it a request that carries credentials, which HttpClient keeps on its origin.
    QList<QPair<QByteArray, QByteArray>> headers;
    //! A small body, sent as it is.
    QByteArray body;
    //! A large body, read in pieces as it is sent: made and opened on the thread that sends it, it
    //! must be seekable and know its size. It wins over `body`.
    std::function<std::unique_ptr<QIODevice>()> bodyDevice;
    //! Whether the request's upload progress is reported (the archive, not the small requests).
    bool reportsProgress = false;
    //! How long the request may go without any byte moving before it is given up; no limit when 0.
    std::chrono::milliseconds inactivityLimit{0};
    //! How long the whole exchange may take, redirects included, however busy the bytes; no limit
    //! when 0.
    std::chrono::milliseconds deadline{0};
    //! How long the whole answer may take once the request's last byte went out, however busy its
    //! bytes; counted again after each redirect; no limit when 0.
    std::chrono::milliseconds answerLimit{0};

    [[nodiscard]] bool carriesCredentials() const
    {
        for (const auto &[name, value] : headers) {
            if (name.compare("Authorization", Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }
};
