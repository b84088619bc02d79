// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkReply>
#include <QString>
#include <QUrl>

#include "services/http_reply.h"
#include "services/http_request.h"

class TransferControl;

//! The one way Velmo speaks HTTP, to GitHub, its uploads origin and the link shorteners alike.
//!
//! Every request runs on one network thread of the process, which has its own event loop and where
//! the access managers live: the body is made, opened and read there, so a large upload never
//! waits for the frame the UI thread is drawing, and the reply is handed back to the thread that
//! awaits it. Redirects are followed by hand under one rule (redirectFor), the time limits are
//! the request's own (an inactivity limit, a deadline for the whole exchange, or both), and the
//! transport's failures come back classified in HttpReply::Failure, never thrown.
//!
//! The requests of one client that carry no credentials share its connections and cookies, as a
//! browser's do; a request that carries credentials shares nothing with any other request: a
//! connection of its own and only the cookies of its own redirects.
class HttpClient final
{
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient &) = default;
    HttpClient &operator=(const HttpClient &) = default;

    //! Sends `request` and gives whatever came back, of any status. Once `control` is cancelled
    //! the request is aborted (or never sent) and the reply's failure is Cancelled; its progress
    //! reaches `control` when the request asks for it. Throws what the body device throws, and an
    //! ArgumentError, sending nothing, for a header whose value holds a control character.
    [[nodiscard]] QCoro::Task<HttpReply> send(HttpRequest request, TransferControl *control = nullptr) const;

    //! What becomes of an answer of `status` whose Location header is `location`.
    struct Redirect
    {
        enum class Kind
        {
            //! Not a redirect to follow: the answer is the reply.
            None,
            Follow,
            Refuse,
        };
        Kind kind = Kind::None;
        //! Where the request goes next (or would have gone, when refused), as what, and whether
        //! its body (and the headers that describe it) go along.
        QUrl target;
        QByteArray method;
        bool keepsBody = true;
        //! Why a redirect is refused.
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QString reason;
    };

    //! The redirect rule, for `request` after it has followed `followed` redirects. A request that
    //! carries credentials is repeated as it is (GitHub's rule for 301, 302, 307 and 308), and only
    //! on its own origin. Any other request is sent on as a browser would (303, and a 301 or 302 of
    //! anything but GET or HEAD, become a GET without a body), to any web origin no less safe.
    //! Never more than five redirects.
    [[nodiscard]] static Redirect redirectFor(const HttpRequest &request, int status,
                                              const QByteArray &location, int followed);

    //! Whether two addresses share scheme, host (whatever its case) and port.
    [[nodiscard]] static bool sameOrigin(const QUrl &a, const QUrl &b);

    //! At most this many redirects are followed for one request.
    static constexpr int maxRedirects = 5;

private:
    //! The connections and cookies of the requests without credentials, shared by copies.
    struct Session;
    std::shared_ptr<Session> m_session;
};
