// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include "stand_in_account.h"

class QJsonObject;

//! The contents API of the stand-in's repositories: committing a file, reading it, deleting it, and
//! the raw download address that serves what is stored.
class StandInContents final
{
    Q_DISABLE_COPY_MOVE(StandInContents)

public:
    explicit StandInContents(StandInAccount &account) : m_account(account) {}

    //! Adds its routes: the API's, and the raw host's, which answers any address under /raw/ that
    //! no route before it took.
    void addRoutes(StandInGitHubRoutes &routes);

    //! The bytes stored at `path` (percent-decoded, without leading slash) of a repository.
    [[nodiscard]] std::optional<QByteArray> storedFile(const QString &owner, const QString &repo,
                                                       const QString &path) const;
    //! "owner/repo/path" of every stored file, in the order they were created; a deleted one is gone.
    [[nodiscard]] const QStringList &storedPaths() const { return m_storedOrder; }

private:
    using RepositoryCall = StandInAccount::RepositoryCall;

    struct StoredFile
    {
        QByteArray bytes;
        QByteArray sha;
        //! The token a private repository's download address carries.
        QByteArray downloadToken;
    };

    [[nodiscard]] StandInAnswer put(const RepositoryCall &call);
    [[nodiscard]] StandInAnswer get(const RepositoryCall &call) const;
    [[nodiscard]] StandInAnswer remove(const RepositoryCall &call);
    [[nodiscard]] StandInAnswer download(const StandInRequest &request, const QByteArrayList &captures,
                                         const std::optional<StandInFault> &fault) const;

    [[nodiscard]] QJsonObject contentOf(const QString &owner, const QString &repo,
                                        const QStringList &segments, const StoredFile &file) const;
    [[nodiscard]] QJsonObject commitOf(const QString &owner, const QString &repo, const QByteArray &commitSha,
                                       const QString &message) const;
    [[nodiscard]] QString downloadUrlOf(const QString &owner, const QString &repo, const QString &path,
                                        const QByteArray &token) const;

    StandInAccount &m_account;
    //! By repository key, a slash and the path.
    QHash<QString, StoredFile> m_files;
    QStringList m_storedOrder;
};
