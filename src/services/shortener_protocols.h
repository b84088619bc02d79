// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>

#include "services/settings.h"

//! The link shorteners Velmo speaks, one row each: how the short link is asked for and how the
//! reply is read. ShortenerService sends the request and keeps the log lines they share.
class ShortenerProtocols final
{
public:
    ShortenerProtocols() = delete;

    struct Protocol
    {
        //! "GET" or "POST", sent without a body.
        QByteArray method;
        //! The path and query after the base address, before the escaped download address.
        QLatin1StringView query;
        //! The error line logged, with its reason, when a request gives no short link.
        QLatin1StringView failureLine;
        //! Refuses a reply by its status before it is read; none when `read` judges the status.
        void (*accept)(int status);
        //! The short link in an accepted reply; nothing when it names none.
        std::optional<QString> (*read)(int status, const QByteArray &body);
        //! Whether a reply `read` cannot use is logged like a refusal (and the download address
        //! shared), rather than failing the share.
        bool logsUnreadableReplies;
    };

    //! The row of `protocol`; none for ShortenerProtocol::None, which sends nothing.
    [[nodiscard]] static const Protocol *of(ShortenerProtocol protocol);

    //! is.gd: GET "create.php?format=json&url=" + the escaped address; the short link is the
    //! reply's "shorturl". A reply with "errorcode" is a ReplyError carrying its "errormessage"; a
    //! refusing status, a body that is not a JSON object or a "shorturl" that is not an http(s)
    //! address is a ReplyError too.
    [[nodiscard]] static QString isGdLink(int status, const QByteArray &body);

    //! TinyURL: GET "api-create.php?url=" + the escaped address; the short link is the reply's
    //! trimmed text when that is an http(s) address. A refusing status or any other text is a
    //! ReplyError quoting the start of the text.
    [[nodiscard]] static QString tinyUrlLink(int status, const QByteArray &body);

    //! The classic protocol: POST "shorten?url=" + the escaped address; only a 201 counts, as the
    //! service answers 201 when it made a link (any other status is a ReplyError, logged). The
    //! short link is the body's "result.full_short_link"; nothing when it is missing, null or
    //! empty. A body that is not an object with a "result" object, or a link that is not text, is
    //! a ReplyError that fails the share.
    [[nodiscard]] static std::optional<QString> classicLink(const QByteArray &body);

    //! "The link shortener refused the request (N)" as a ReplyError, for a status outside 200 to 299.
    static void requireSuccess(int status);

    //! Whether `text` could be a short link of some service (WebLink, http or https): the readers'
    //! test of a reply's shape; ShortenerService judges the link against its service's address.
    [[nodiscard]] static bool isWebAddress(const QString &text);
};
