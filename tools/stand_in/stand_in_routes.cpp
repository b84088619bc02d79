// SPDX-License-Identifier: MIT
#include "stand_in_routes.h"

namespace {

// Picks a handler by method and path segments. Routes are tried in the order they were added and
// the first match answers, so a specific pattern must be added before a general one that also
// fits. Captures stay percent-encoded.
const QByteArray kSegment = "{}";
const QByteArray kRest = "{...}";

} // namespace

void StandInRoutes::add(const QByteArray &method, const QByteArray &pattern, Handler handler)
{
    m_routes.append(Route{method, pattern.split('/'), std::move(handler)});
}

std::optional<StandInAnswer> StandInRoutes::answer(const StandInRequest &request,
                                                   const std::optional<StandInFault> &fault) const
{
    for (const Route &route : m_routes) {
        if (route.method != request.method)
            continue;
        if (const auto captures = match(route.pattern, request.path))
            return route.handler(request, *captures, fault);
    }
    return std::nullopt;
}

std::optional<QByteArrayList> StandInRoutes::match(const QByteArrayList &pattern, const QByteArray &path)
{
    const QByteArrayList parts = path.split('/');
    QByteArrayList captures;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (i >= parts.size())
            return std::nullopt;
        // The rest may itself be empty or hold empty segments: the route decides what those mean.
        if (pattern.at(i) == kRest) {
            // For "/a/{...}", the path "/a/b/c" captures "b/c" and "/a/" captures an empty rest,
            // but "/a" is a segment short and fails.
            captures << parts.mid(i).join('/');
            return captures;
        }
        if (pattern.at(i) == kSegment)
            captures << parts.at(i);
        else if (pattern.at(i) != parts.at(i))
            return std::nullopt;
    }
    // Refuses paths with segments left over, including the empty one after a trailing slash.
    if (parts.size() != pattern.size())
        return std::nullopt;
    return captures;
}
