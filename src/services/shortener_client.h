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

#include "services/settings.h"

class QNetworkAccessManager;

//! Sends the requests of every link-shortener protocol: the same log lines for each, a time limit
//! on the whole exchange, and the transport's failures as readable errors.
class ShortenerClient final
{
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    //! What a shortener answered, whatever its status.
    struct Reply
    {
        int status = 0;
        QByteArray body;
        //! The address that finally answered, after any redirects.
        QUrl url;
    };

    //! The base address comes from the settings; `clock` stamps the request line of the log.
    ShortenerClient(const Settings &settings, Clock clock);
    ~ShortenerClient();
    ShortenerClient(const ShortenerClient &) = delete;
    ShortenerClient &operator=(const ShortenerClient &) = delete;

    //! Logs "METHOD:: <time> : <path>", sends `method` ("GET" or "POST") without a body to the base address
    //! followed by `path` (path and an encoded query) and gives the reply of any status. A 2xx reply also
    //! logs "Last request took : N ms." and "Request : <address>". No answer within the time
    //! limit, no connection or a cut-off reply is a NetworkError; an unusable base address an
    //! ArgumentError naming its setting.
    [[nodiscard]] QCoro::Task<Reply> send(QByteArray method, QString path);

    //! Reads the short link from a reply of status `status`; a reply without one is a VelmoError.
    using LinkReader = QString (*)(int status, const QByteArray &body);
    //! Sends GET `path` and gives the short link `read` finds in the reply, or nothing when the
    //! request or the reading failed, which is logged as "Get Request Failed." with the reason.
    [[nodiscard]] QCoro::Task<std::optional<QString>> getShortLink(QString path, LinkReader read);

    //! Empty when SHORTENER_BASE_URL is not a web address.
    [[nodiscard]] const QUrl &baseUrl() const { return m_baseUrl; }

    //! How long one request may take from its start to its last byte (10 s): the file is online
    //! already, so a slow shortener must not hold the link back for long.
    void setTimeLimit(std::chrono::milliseconds limit) { m_timeLimit = limit; }
    [[nodiscard]] std::chrono::milliseconds timeLimit() const { return m_timeLimit; }

    //! "The link shortener refused the request (N)" as a ReplyError, for a status outside 200 to 299.
    static void requireSuccess(const Reply &reply);

    //! Whether `text` is a whole http or https address with a host, as a short link must be.
    [[nodiscard]] static bool isWebAddress(const QString &text);

    //! The system's clock.
    [[nodiscard]] static Clock systemClock();

    //! Local date and time as yyyy-MM-dd HH:mm:ss.zzz, with three more digits for the
    //! microseconds only when these are not zero.
    [[nodiscard]] static QString formatRequestTime(std::chrono::system_clock::time_point time);

private:
    QUrl m_baseUrl;
    QString m_baseUrlProblem;
    std::unique_ptr<QNetworkAccessManager> m_network;
    Clock m_clock;
    std::chrono::milliseconds m_timeLimit{10000};
};
