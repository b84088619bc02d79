// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "stand_in_account.h"

//! GitHub Pages and what publishing to it takes: the git database's trees and commits, the refs
//! API that moves a branch, the Pages API that turns a site on, and the site itself, served from
//! the tree of the branch it publishes at an origin of its own; and the answer GitHub's API gives a
//! browser's cross-origin preflight.
class StandInPages final
{
    Q_DISABLE_COPY_MOVE(StandInPages)

public:
    explicit StandInPages(StandInAccount &account) : m_account(account) {}

    void addRoutes(StandInGitHubRoutes &routes);
    void setPagesOrigin(const QUrl &origin) { m_pagesOrigin = origin; }

    //! The file at `path` of branch `branch` of a repository, as a commit there left it.
    [[nodiscard]] std::optional<QByteArray> branchFile(const QString &owner, const QString &repo,
                                                       const QString &branch, const QString &path) const;
    //! How many commits the branch has had.
    [[nodiscard]] int commitCount(const QString &owner, const QString &repo, const QString &branch) const;
    //! Whether Pages is on for a repository.
    [[nodiscard]] bool pagesEnabled(const QString &owner, const QString &repo) const;
    //! Turns Pages on for a branch, as a person does on GitHub.
    void enablePages(const QString &owner, const QString &repo, const QString &branch);

    //! The headers GitHub's API answers a cross-origin request with.
    [[nodiscard]] static QList<QPair<QByteArray, QByteArray>> crossOriginHeaders();

private:
    using RepositoryCall = StandInAccount::RepositoryCall;
    using Tree = QHash<QString, QByteArray>;

    struct Commit
    {
        QString message;
        QString tree;
        QStringList parents;
    };
    struct Site
    {
        QString branch;
        QString path;
    };

    [[nodiscard]] StandInAnswer getRef(const RepositoryCall &call) const;
    [[nodiscard]] StandInAnswer getCommit(const RepositoryCall &call) const;
    [[nodiscard]] StandInAnswer createTree(const RepositoryCall &call);
    [[nodiscard]] StandInAnswer createCommit(const RepositoryCall &call);
    [[nodiscard]] StandInAnswer createRef(const RepositoryCall &call);
    [[nodiscard]] StandInAnswer updateRef(const RepositoryCall &call);
    [[nodiscard]] StandInAnswer getSite(const RepositoryCall &call) const;
    [[nodiscard]] StandInAnswer createSite(const RepositoryCall &call);
    [[nodiscard]] StandInAnswer serveSite(const StandInRequest &request, const QByteArrayList &captures,
                                          const std::optional<StandInFault> &fault) const;

    [[nodiscard]] QJsonObject siteJson(const RepositoryCall &call, const Site &site) const;
    [[nodiscard]] static QString shaOf(const QByteArray &what);

    StandInAccount &m_account;
    QUrl m_pagesOrigin;
    QHash<QString, Tree> m_trees;
    QHash<QString, Commit> m_commits;
    //! By repository key, then by ref ("heads/gh-pages").
    QHash<QString, QHash<QString, QString>> m_refs;
    QHash<QString, Site> m_sites;
    //! Every commit's sha differs.
    int m_made = 0;
};
