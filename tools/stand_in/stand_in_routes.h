// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QByteArrayList>
#include <QList>

#include "stand_in_answer.h"
#include "stand_in_fault.h"
#include "stand_in_request.h"

//! A table of what a fake answers: a method and a path pattern each, whose "{}" takes one segment
//! and a last "{...}" all the segments left; the first route that fits a request answers it.
class StandInRoutes final
{
public:
    //! `captures` holds what the pattern's holes took, still percent-encoded; `fault` is the one being
    //! played, if any, for the parts of it only the route knows how to play.
    using Handler = std::function<StandInAnswer(const StandInRequest &request, const QByteArrayList &captures,
                                                const std::optional<StandInFault> &fault)>;

    void add(const QByteArray &method, const QByteArray &pattern, Handler handler);
    //! Routes to a member function of `owner` that takes a Handler's parameters.
    template <typename Owner, typename Member>
    void add(const QByteArray &method, const QByteArray &pattern, Owner *owner, Member handler)
    {
        add(method, pattern,
            [owner, handler](const StandInRequest &request, const QByteArrayList &captures,
                             const std::optional<StandInFault> &fault) {
                return std::invoke(handler, owner, request, captures, fault);
            });
    }
    //! Nothing when no route fits.
    [[nodiscard]] std::optional<StandInAnswer> answer(const StandInRequest &request,
                                                      const std::optional<StandInFault> &fault = {}) const;

private:
    struct Route
    {
        QByteArray method;
        QByteArrayList pattern;
        Handler handler;
    };

    [[nodiscard]] static std::optional<QByteArrayList> match(const QByteArrayList &pattern,
                                                             const QByteArray &path);

    QList<Route> m_routes;
};
