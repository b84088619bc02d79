// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>

#include <QByteArray>
#include <QByteArrayList>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

#include "stand_in_answer.h"
#include "stand_in_fault.h"
#include "stand_in_repository.h"
#include "stand_in_request.h"
#include "stand_in_routes.h"

class QJsonObject;

//! The tables the GitHub parts add their routes to, one for each place GitHub answers.
struct StandInGitHubRoutes
{
    //! The API, at the stand-in's origin.
    StandInRoutes api;
    //! The uploads origin, where release assets go.
    StandInRoutes uploads;
    //! The download addresses handed out in answers, at the stand-in's origin beside the API.
    StandInRoutes links;
    //! The GitHub Pages sites, at an origin of their own (as "https://OWNER.github.io").
    StandInRoutes pages;
    //! Where the API's asset downloads redirect to (as GitHub's storage of release assets).
    StandInRoutes objects;
};

//! The floor of the GitHub fake: the account the token belongs to and its repositories, GitHub's
//! checks of who asks and of a JSON body, and GitHub's error answers. The contents and the releases
//! stand on it, each without knowing the other.
class StandInAccount final
{
    Q_DISABLE_COPY_MOVE(StandInAccount)

public:
    //! A repository as the stand-in keeps it.
    struct Repository
    {
        QString owner;
        QString name;
        StandInRepository looks;
        qint64 id = 0;
    };

    //! Whether a request writes to the repository it names: without push permission it is refused.
    enum class Access
    {
        Read,
        Write
    };

    //! What a repository's route is handed once the request has passed GitHub's checks.
    struct RepositoryCall
    {
        const StandInRequest &request;
        Repository &repository;
        //! The owner and the name as the request spells them, percent-decoded.
        QString owner;
        QString repo;
        //! The repository's key (see repositoryKey()), under which the parts keep what belongs to it.
        QString key;
        //! What the pattern's holes after the owner and the name took, still percent-encoded.
        QByteArrayList captures;
        const std::optional<StandInFault> &fault;
    };
    using RepositoryHandler = std::function<StandInAnswer(const RepositoryCall &call)>;

    StandInAccount() = default;

    //! Where the addresses in answers point.
    void setOrigin(const QUrl &origin) { m_origin = origin; }
    [[nodiscard]] const QUrl &origin() const { return m_origin; }
    //! The token the API accepts ("token T" or "Bearer T").
    void setToken(const QString &token) { m_token = token; }
    [[nodiscard]] const QString &token() const { return m_token; }
    //! The login of the account the token belongs to, as GET /user tells it.
    void setLogin(const QString &login) { m_login = login; }
    //! Makes a repository exist, or changes how it looks; owner and repository names compare
    //! without regard to case, as on GitHub.
    void addRepository(const QString &owner, const QString &name, const StandInRepository &looks = {});
    [[nodiscard]] const Repository *repositoryOf(const QString &owner, const QString &repo) const;

    //! Makes the token a classic one with these scopes: every API answer then lists them in
    //! X-OAuth-Scopes, as GitHub does for classic tokens, and a write under .github/workflows/
    //! needs "workflow" among them. Without (the default) the token is a fine-grained one, whose
    //! permissions GitHub tells nowhere.
    void setClassicScopes(std::optional<QStringList> scopes) { m_classicScopes = std::move(scopes); }
    [[nodiscard]] const std::optional<QStringList> &classicScopes() const { return m_classicScopes; }
    //! Whether the token may write under .github/workflows/ of `repository`.
    [[nodiscard]] bool mayWriteWorkflows(const Repository &repository) const;

    //! Adds GET /user and GET /repos/{owner}/{repo}.
    void addRoutes(StandInGitHubRoutes &routes);

    //! A route for a pattern that starts "/repos/{}/{}": it turns away what GitHub turns away (a
    //! missing or wrong token, no such repository, a write without push permission) and hands the
    //! rest to `handler`.
    [[nodiscard]] StandInRoutes::Handler repositoryRoute(Access access, RepositoryHandler handler);
    //! The same for a member function of `owner` that takes a RepositoryCall.
    template <typename Owner, typename Member>
    [[nodiscard]] StandInRoutes::Handler repositoryRoute(Access access, Owner *owner, Member handler)
    {
        return repositoryRoute(access, [owner, handler](const RepositoryCall &call) {
            return std::invoke(handler, owner, call);
        });
    }

    //! origin + "/repos/OWNER/REPO".
    [[nodiscard]] QString apiUrlOf(const QString &owner, const QString &repo) const;
    //! How repositories, and what the parts keep for each, are looked up: case folded, as on GitHub.
    [[nodiscard]] static QString repositoryKey(const QString &owner, const QString &repo);

    //! An error object as the API sends it.
    [[nodiscard]] static StandInAnswer error(int status, const QString &message);
    [[nodiscard]] static StandInAnswer notFound();
    //! A "Validation Failed" error listing one error object.
    [[nodiscard]] static StandInAnswer validationFailed(const QJsonObject &error);
    //! Reads the request's body into `body`: GitHub's 400 when it is no JSON object, or its 422 for
    //! the first of `required` that is not a string.
    [[nodiscard]] static std::optional<StandInAnswer>
    readJsonBody(const StandInRequest &request, QJsonObject *body,
                 std::initializer_list<QStringView> required = {});
    //! GitHub's 422 for the first of `fields` that is not a string in `body`.
    [[nodiscard]] static std::optional<StandInAnswer>
    missingString(const QJsonObject &body, std::initializer_list<QStringView> fields);

private:
    //! Why the API turns a request away before looking at what it asks, if it does.
    [[nodiscard]] std::optional<StandInAnswer> refusal(const StandInRequest &request) const;
    [[nodiscard]] StandInAnswer getUser(const StandInRequest &request, const QByteArrayList &captures,
                                        const std::optional<StandInFault> &fault) const;
    [[nodiscard]] StandInAnswer getRepository(const RepositoryCall &call) const;

    QUrl m_origin;
    QString m_token = QStringLiteral("stand-in-token");
    QString m_login = QStringLiteral("velmo-demo");
    QHash<QString, Repository> m_repositories;
    std::optional<QStringList> m_classicScopes;
};
