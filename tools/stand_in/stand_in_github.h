// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "stand_in_answer.h"
#include "stand_in_fault.h"
#include "stand_in_request.h"
#include "stand_in_routes.h"

class QJsonObject;

//! The part of GitHub Velmo talks to: repositories, the contents API that commits files to them, and
//! the download addresses that serve what was committed.
class StandInGitHub final
{
    Q_DISABLE_COPY_MOVE(StandInGitHub)

public:
    StandInGitHub();

    //! Where the addresses in answers point.
    void setOrigin(const QUrl &origin) { m_origin = origin; }
    //! The token the API accepts ("token T" or "Bearer T").
    void setToken(const QString &token) { m_token = token; }
    [[nodiscard]] const QString &token() const { return m_token; }
    //! Makes a repository exist; owner names compare without regard to case, as on GitHub.
    void addRepository(const QString &owner, const QString &name);

    //! The bytes stored at `path` (percent-decoded, without leading slash) of a repository.
    [[nodiscard]] std::optional<QByteArray> storedFile(const QString &owner, const QString &repo,
                                                       const QString &path) const;
    //! "owner/repo/path" of every stored file, in the order they were created.
    [[nodiscard]] const QStringList &storedPaths() const { return m_storedOrder; }

    //! Whether a request is for the API, whose faults the stand-in plays.
    [[nodiscard]] bool isApiRequest(const StandInRequest &request) const;
    //! Answers an API request, playing `fault` where it says how the answer looks.
    [[nodiscard]] StandInAnswer answerApi(const StandInRequest &request,
                                          const std::optional<StandInFault> &fault);
    //! Answers a request for one of the addresses it handed out; nothing for any other.
    [[nodiscard]] std::optional<StandInAnswer> answerLink(const StandInRequest &request) const;

    //! An error object as the API sends it.
    [[nodiscard]] static StandInAnswer error(int status, const QString &message);

private:
    struct StoredFile
    {
        QByteArray bytes;
        QByteArray sha;
    };

    //! Why the API turns a request away before looking at what it asks, if it does.
    [[nodiscard]] std::optional<StandInAnswer> refusal(const StandInRequest &request) const;
    [[nodiscard]] StandInAnswer putContents(const StandInRequest &request, const QByteArrayList &captures,
                                            const std::optional<StandInFault> &fault);
    [[nodiscard]] StandInAnswer download(const StandInRequest &request, const QByteArrayList &captures,
                                         const std::optional<StandInFault> &fault) const;

    [[nodiscard]] QJsonObject contentOf(const QString &owner, const QString &repo,
                                        const QStringList &segments, const QByteArray &sha,
                                        qint64 size) const;
    [[nodiscard]] QJsonObject commitOf(const QString &owner, const QString &repo, const QByteArray &commitSha,
                                       const QString &message) const;
    [[nodiscard]] QString apiUrlOf(const QString &owner, const QString &repo) const;
    [[nodiscard]] QString downloadUrlOf(const QString &owner, const QString &repo, const QString &path) const;
    [[nodiscard]] static QString repositoryKey(const QString &owner, const QString &repo);

    QUrl m_origin;
    QString m_token = QStringLiteral("stand-in-token");
    QStringList m_repositories;
    QHash<QString, StoredFile> m_files;
    QStringList m_storedOrder;
    StandInRoutes m_api;
    StandInRoutes m_links;
};
