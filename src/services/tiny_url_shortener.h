// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include "services/shortener_client.h"
#include "services/shortener_service.h"

//! The TinyURL protocol: GET "api-create.php?url=" + the escaped address; the reply's text is the
//! short link.
class TinyUrlShortener final : public ShortenerService
{
public:
    TinyUrlShortener(const Settings &settings, ShortenerClient::Clock clock);

    void setTimeLimit(std::chrono::milliseconds limit) override { m_client.setTimeLimit(limit); }

    //! The short link in a reply of status `status`: its trimmed text when that is an http(s)
    //! address. A refusing status or any other text is a ReplyError quoting the start of the text.
    [[nodiscard]] static QString shortLinkFromReply(int status, const QByteArray &body);

protected:
    //! Nothing for any failure, logged as "Get Request Failed." with its reason.
    [[nodiscard]] QCoro::Task<std::optional<QString>> shorten(QString downloadUrl) override;

private:
    ShortenerClient m_client;
};
