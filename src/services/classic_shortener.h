// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include "services/shortener_client.h"
#include "services/shortener_service.h"

//! The classic protocol: POST "shorten?url=" + the address, a 201 reply whose
//! "result.full_short_link" is the short link.
class ClassicShortener final : public ShortenerService
{
public:
    ClassicShortener(const Settings &settings, ShortenerClient::Clock clock);

    void setTimeLimit(std::chrono::milliseconds limit) override { m_client.setTimeLimit(limit); }

    //! POSTs to the base address followed by `path` (path and an encoded query) with no body and
    //! gives the body of a 201 reply, or nothing (logged) for any failure or other status.
    [[nodiscard]] QCoro::Task<std::optional<QByteArray>> post(QString path);

    //! The short link in a 201 reply's body; nothing when "full_short_link" is missing, null or
    //! empty. A body that is not an object with a "result" object, or a link that is not text, is a
    //! ReplyError.
    [[nodiscard]] static std::optional<QString> shortLinkFromReply(const QByteArray &body);

protected:
    //! Nothing when the request failed or was refused (logged as "Post Request Failed."); a reply
    //! of the wrong shape fails with a ReplyError.
    [[nodiscard]] QCoro::Task<std::optional<QString>> shorten(QString downloadUrl) override;

private:
    ShortenerClient m_client;
};
