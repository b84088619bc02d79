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

//! Asks the link-shortening service for a short form of a download address.
class ShortenerService final
{
public:
    using Clock = std::function<std::chrono::system_clock::time_point()>;

    //! `clock` stamps the request line of the log.
    explicit ShortenerService(const Settings &settings, Clock clock = systemClock());
    ~ShortenerService();
    ShortenerService(const ShortenerService &) = delete;
    ShortenerService &operator=(const ShortenerService &) = delete;

    //! The short link for `downloadUrl`, or nothing when the request failed or was refused (which
    //! is logged as "Post Request Failed."). A refusal-free reply of the wrong shape fails with a
    //! ReplyError.
    [[nodiscard]] QCoro::Task<std::optional<QString>> getShortUrl(QString downloadUrl);

    //! POSTs to the base address followed by `path` (path and an encoded query) with no body and
    //! gives the body of a 201 reply, or nothing (logged) for any failure or other status.
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> post(QString path);

    //! Empty when SHORTENER_BASE_URL is not a web address; every request then fails (logged).
    [[nodiscard]] const QUrl &baseUrl() const { return m_baseUrl; }

    //! How long a request may go without any byte moving before it is given up (60 s).
    void setTransferTimeout(std::chrono::milliseconds timeout) { m_transferTimeout = timeout; }

    //! The short link in a 201 reply's body; nothing when "full_short_link" is missing, null or
    //! empty.
    //! A body that is not an object with a "result" object, or a link that is not text, is a
    //! ReplyError.
    [[nodiscard]] static std::optional<QString> shortLinkFromReply(const QByteArray &body);

    //! The system's clock.
    [[nodiscard]] static Clock systemClock();

    //! Local date and time as yyyy-MM-dd HH:mm:ss.zzz, with three more digits for the
    //! microseconds only when these are not zero.
    [[nodiscard]] static QString formatRequestTime(std::chrono::system_clock::time_point time);

private:
    QUrl m_baseUrl;
    QString m_baseUrlProblem;
    std::unique_ptr<QNetworkAccessManager> m_client;
    Clock m_clock;
    std::chrono::milliseconds m_transferTimeout{60000};
};
