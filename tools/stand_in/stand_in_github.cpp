// SPDX-License-Identifier: MIT
#include "stand_in_github.h"

StandInGitHub::StandInGitHub()
{
    m_account.addRoutes(m_routes);
    m_releases.addRoutes(m_routes);
    m_pages.addRoutes(m_routes);
    m_actions.addRoutes(m_routes);
    // Last: the raw host's catch-all would otherwise take addresses a route of another part answers
    // (a release download in a repository of an owner named "raw").
    m_contents.addRoutes(m_routes);
}

bool StandInGitHub::isApiRequest(const StandInRequest &request) const
{
    return request.path.startsWith("/repos/") || request.path == "/user";
}

StandInAnswer StandInGitHub::answerApi(const StandInRequest &request,
                                       const std::optional<StandInFault> &fault)
{
    StandInAnswer answer = answerOn(m_routes.api, request, fault);
    // As GitHub answers a classic token, whatever the route: the scopes it holds.
    if (const auto &scopes = m_account.classicScopes())
        answer.headers.append({"X-OAuth-Scopes", scopes->join(QStringLiteral(", ")).toUtf8()});
    return answer;
}

StandInAnswer StandInGitHub::answerUpload(const StandInRequest &request,
                                          const std::optional<StandInFault> &fault)
{
    return answerOn(m_routes.uploads, request, fault);
}

std::optional<StandInAnswer> StandInGitHub::answerLink(const StandInRequest &request) const
{
    return m_routes.links.answer(request);
}

StandInAnswer StandInGitHub::answerPages(const StandInRequest &request) const
{
    return m_routes.pages.answer(request).value_or(
        StandInAnswer{404, "Not Found", "text/plain; charset=utf-8"});
}

StandInAnswer StandInGitHub::answerObjects(const StandInRequest &request) const
{
    return m_routes.objects.answer(request).value_or(
        StandInAnswer{404, "Not Found", "text/plain; charset=utf-8"});
}

StandInAnswer StandInGitHub::answerOn(const StandInRoutes &routes, const StandInRequest &request,
                                      const std::optional<StandInFault> &fault)
{
    if (fault) {
        if (auto instead = fault->answerInstead(request, &StandInAccount::error))
            return *instead;
    }
    return routes.answer(request, fault).value_or(StandInAccount::notFound());
}
