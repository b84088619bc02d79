// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QUrl>

//! One request to GitHub as GithubApi sends it; the token, the user agent and the inactivity limit
//! are added there.
struct GithubRequest
{
    QByteArray method = "GET";
    QUrl url;
    //! Headers of the request's own (Content-Type, Accept...).
    QList<QPair<QByteArray, QByteArray>> headers;
    //! A small body, sent as it is.
    QByteArray body;
    //! A large body, read in pieces as it is sent: made and opened on the thread that sends it, it
    //! must be seekable and know its size. It wins over `body`.
    std::function<std::unique_ptr<QIODevice>()> bodyDevice;
    //! Whether the request's upload progress is reported (the archive, not the small requests).
    bool reportsProgress = false;
};
