// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include "stand_in_account.h"
#include "stand_in_actions.h"
#include "stand_in_answer.h"
#include "stand_in_contents.h"
#include "stand_in_fault.h"
#include "stand_in_pages.h"
#include "stand_in_releases.h"
#include "stand_in_request.h"

//! The part of GitHub Velmo talks to, put together from the account and its repositories, their
//! contents, their releases and their workflows' states, and the route tables of the places GitHub
//! answers at.
class StandInGitHub final
{
    Q_DISABLE_COPY_MOVE(StandInGitHub)

public:
    StandInGitHub();

    [[nodiscard]] StandInAccount &account() { return m_account; }
    [[nodiscard]] const StandInAccount &account() const { return m_account; }
    [[nodiscard]] StandInContents &contents() { return m_contents; }
    [[nodiscard]] const StandInContents &contents() const { return m_contents; }
    [[nodiscard]] StandInReleases &releases() { return m_releases; }
    [[nodiscard]] const StandInReleases &releases() const { return m_releases; }
    [[nodiscard]] StandInPages &pages() { return m_pages; }
    [[nodiscard]] const StandInPages &pages() const { return m_pages; }
    [[nodiscard]] StandInActions &actions() { return m_actions; }
    [[nodiscard]] const StandInActions &actions() const { return m_actions; }

    //! Whether a request is for the API, whose faults the stand-in plays.
    [[nodiscard]] bool isApiRequest(const StandInRequest &request) const;
    //! Answers an API request, playing `fault` where it says how the answer looks.
    [[nodiscard]] StandInAnswer answerApi(const StandInRequest &request,
                                          const std::optional<StandInFault> &fault);
    //! Answers a request that reached the uploads origin.
    [[nodiscard]] StandInAnswer answerUpload(const StandInRequest &request,
                                             const std::optional<StandInFault> &fault);
    //! Answers a request for one of the addresses it handed out; nothing for any other.
    [[nodiscard]] std::optional<StandInAnswer> answerLink(const StandInRequest &request) const;
    //! Answers a request to the Pages origin, or to where asset downloads redirect.
    [[nodiscard]] StandInAnswer answerPages(const StandInRequest &request) const;
    [[nodiscard]] StandInAnswer answerObjects(const StandInRequest &request) const;

private:
    [[nodiscard]] static StandInAnswer answerOn(const StandInRoutes &routes, const StandInRequest &request,
                                                const std::optional<StandInFault> &fault);

    StandInAccount m_account;
    StandInContents m_contents{m_account};
    StandInReleases m_releases{m_account};
    StandInPages m_pages{m_account};
    StandInActions m_actions{m_account, m_contents};
    StandInGitHubRoutes m_routes;
};
