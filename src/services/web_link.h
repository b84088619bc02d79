// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QUrl>

//! What may be shown, copied, drawn as a QR code and kept as a link: the one judge of every link
//! taken from outside (a link shortener's answer, GitHub's download address, the history).
class WebLink final
{
public:
    WebLink() = delete;

    //! Which schemes a link may have.
    enum class Schemes
    {
        HttpsOnly,
        //! For a service configured at an http:// address (a local stand-in, a server on the
        //! local network), whose links are http:// too.
        HttpOrHttps,
    };

    //! The schemes a link from the service at `base` may have: http only for an http base.
    [[nodiscard]] static Schemes schemesFor(const QUrl &base);

    //! Whether `text` is a link: a whole absolute web address with a host and no user name, of
    //! at most maxLength characters, holding no control character and no character that reorders
    //! text (bidirectional marks, embeddings, overrides and isolates), in one of `schemes`.
    [[nodiscard]] static bool isLink(const QString &text, Schemes schemes);

    //! Longer than any link GitHub or a link shortener gives.
    static constexpr qsizetype maxLength = 2000;
};
