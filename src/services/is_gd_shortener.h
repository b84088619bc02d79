// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include "services/shortener_client.h"
#include "services/shortener_service.h"

//! The is.gd protocol: GET "create.php?format=json&url=" + the escaped address; the reply's
//! "shorturl" is the short link, and a reply with "errorcode" says why there is none.
class IsGdShortener final : public ShortenerService
{
public:
    IsGdShortener(const Settings &settings, ShortenerClient::Clock clock);

    void setTimeLimit(std::chrono::milliseconds limit) override { m_client.setTimeLimit(limit); }

    //! The short link in a reply of status `status`. A reply with "errorcode" is a ReplyError
    //! carrying its "errormessage"; a refusing status, a body that is not a JSON object or a
    //! "shorturl" that is not an http(s) address is a ReplyError too.
    [[nodiscard]] static QString shortLinkFromReply(int status, const QByteArray &body);

protected:
    //! Nothing for any failure, logged as "Get Request Failed." with its reason (the service's own
    //! "errormessage" when it gave one).
    [[nodiscard]] QCoro::Task<std::optional<QString>> shorten(QString downloadUrl) override;

private:
    ShortenerClient m_client;
};
