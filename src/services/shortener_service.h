// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

#include "services/http_client.h"
#include "services/settings.h"
#include "services/shortener_protocols.h"

//! Asks a link shortener for a short form of a download address, in the protocol the settings
//! name (ShortenerProtocols): the same log lines for each, a time limit on the whole exchange, and
//! the transport's failures in words a person can read.
class ShortenerService final
{
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    ShortenerService(const ShortenerService &) = delete;
    ShortenerService &operator=(const ShortenerService &) = delete;

    //! The protocol SHORTENER names (Settings::shortenerProtocol), with the settings' base address;
    //! `clock` stamps the request line of the log. ArgumentError when SHORTENER names none.
    [[nodiscard]] static std::unique_ptr<ShortenerService> create(const Settings &settings,
                                                                  Clock clock = systemClock());

    //! The short link for `downloadUrl`, or nothing when none could be had (the failure is logged
    //! as the protocol's failure line with its reason); the caller then shares the download address
    //! itself. An answer that is not a link (WebLink, http only for an http:// base address) gives
    //! none. An address that carries an access token (a private file's) is never sent to a
    //! shortener: it gives nothing at once. With SHORTENER=none, nothing is sent or logged.
    //!
    //! Each request logs "METHOD:: <time> : <path>", and a 2xx reply also "Last request took : N
    //! ms." and "Request : <address>". No answer within the time limit, no connection or a cut-off
    //! reply is a NetworkError; an unusable base address an ArgumentError naming its setting.
    [[nodiscard]] QCoro::Task<std::optional<QString>> getShortUrl(QString downloadUrl);

    //! How long one request may take from its start to its last byte (10 s): the file is online
    //! already, so a slow shortener must not hold the link back for long.
    void setTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }

    //! Whether `url` has a "token" query parameter, as GitHub's download address of a private file
    //! does.
    [[nodiscard]] static bool carriesAccessToken(const QString &url);

    //! The system's clock.
    [[nodiscard]] static Clock systemClock();

    //! Local date and time as yyyy-MM-dd HH:mm:ss.zzz, with three more digits for the
    //! microseconds only when these are not zero.
    [[nodiscard]] static QString formatRequestTime(std::chrono::system_clock::time_point time);

private:
    ShortenerService(const ShortenerProtocols::Protocol *protocol, const Settings &settings, Clock clock);

    //! Sends the protocol's request for `path` and gives the reply of any status.
    [[nodiscard]] QCoro::Task<HttpReply> send(QString path);

    //! Null for no shortening.
    const ShortenerProtocols::Protocol *m_protocol;
    QUrl m_baseUrl;
    QString m_baseUrlProblem;
    HttpClient m_client;
    Clock m_clock;
    std::chrono::milliseconds m_timeLimit{10000};
};
