// SPDX-License-Identifier: MIT
#pragma once

#include <QHash>
#include <QString>

#include "stand_in_account.h"

class StandInContents;

//! GitHub Actions' workflows of the stand-in's repositories, as far as their state goes: a workflow
//! is there while its file is committed under .github/workflows/, active until it is disabled
//! (by GitHub after 60 days without activity, played by setState(), or by hand through the API),
//! and enabled again through the API. Nothing ever runs.
class StandInActions final
{
    Q_DISABLE_COPY_MOVE(StandInActions)

public:
    StandInActions(StandInAccount &account, const StandInContents &contents)
        : m_account(account), m_contents(contents)
    {
    }

    //! Adds GET .../actions/workflows/{id or file name} and PUT .../enable and .../disable.
    void addRoutes(StandInGitHubRoutes &routes);

    //! The workflow state GitHub reports ("active", "disabled_inactivity", "disabled_manually",
    //! ...) for the file `fileName` under .github/workflows/ of a repository.
    void setState(const QString &owner, const QString &repo, const QString &fileName, const QString &state);
    [[nodiscard]] QString state(const QString &owner, const QString &repo, const QString &fileName) const;

private:
    using RepositoryCall = StandInAccount::RepositoryCall;

    [[nodiscard]] StandInAnswer get(const RepositoryCall &call) const;
    [[nodiscard]] StandInAnswer enable(const RepositoryCall &call);
    [[nodiscard]] StandInAnswer disable(const RepositoryCall &call);
    //! The file name a workflow id or file name in the path stands for, if its file is committed.
    [[nodiscard]] std::optional<QString> workflowFile(const RepositoryCall &call) const;
    [[nodiscard]] StandInAnswer setStateBy(const RepositoryCall &call, const QString &state);
    [[nodiscard]] static qint64 idOf(const QString &key, const QString &fileName);

    StandInAccount &m_account;
    const StandInContents &m_contents;
    //! By repository key, a slash and the file name; "active" when absent.
    QHash<QString, QString> m_states;
};
