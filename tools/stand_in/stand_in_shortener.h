// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

#include "stand_in_answer.h"
#include "stand_in_fault.h"
#include "stand_in_request.h"
#include "stand_in_routes.h"

//! The link shorteners: the classic, is.gd and TinyURL protocols side by side under one base path,
//! making short links on the stand-in that answer with a 302 to the long address.
class StandInShortener final
{
    Q_DISABLE_COPY_MOVE(StandInShortener)

public:
    StandInShortener();

    //! Where the short links point.
    void setOrigin(const QUrl &origin) { m_origin = origin; }
    //! The path every protocol lives under, with a slash at each end.
    [[nodiscard]] static QByteArray basePath();

    //! Whether a request is for the API, whose faults the stand-in plays.
    [[nodiscard]] bool isApiRequest(const StandInRequest &request) const;
    //! Answers an API request, playing `fault` where it says how the answer looks.
    [[nodiscard]] StandInAnswer answerApi(const StandInRequest &request,
                                          const std::optional<StandInFault> &fault);
    //! Answers a request for one of the short links it handed out; nothing for any other.
    [[nodiscard]] std::optional<StandInAnswer> answerLink(const StandInRequest &request) const;

private:
    enum class Protocol
    {
        Classic,
        IsGd,
        TinyUrl
    };

    [[nodiscard]] static Protocol protocolOf(const StandInRequest &request);
    //! The error reply of `protocol` for a status and a message.
    [[nodiscard]] static StandInAnswer error(Protocol protocol, int status, const QString &message);
    //! The long address in the request's "url" parameter, or nothing when it has none.
    [[nodiscard]] static std::optional<QString> longUrlOf(const StandInRequest &request);
    //! Makes a new short link for `url`.
    [[nodiscard]] QString shortLinkFor(const QString &url);

    [[nodiscard]] StandInAnswer shorten(const StandInRequest &request, const QByteArrayList &captures,
                                        const std::optional<StandInFault> &fault);
    [[nodiscard]] StandInAnswer createIsGd(const StandInRequest &request, const QByteArrayList &captures,
                                           const std::optional<StandInFault> &fault);
    [[nodiscard]] StandInAnswer createTinyUrl(const StandInRequest &request, const QByteArrayList &captures,
                                              const std::optional<StandInFault> &fault);
    [[nodiscard]] StandInAnswer follow(const StandInRequest &request, const QByteArrayList &captures,
                                       const std::optional<StandInFault> &fault) const;

    QUrl m_origin;
    QHash<QString, QString> m_shortLinks;
    StandInRoutes m_api;
    StandInRoutes m_links;
};
