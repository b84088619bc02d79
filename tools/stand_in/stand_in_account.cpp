// SPDX-License-Identifier: MIT
#include "stand_in_account.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kDocs = QStringLiteral("https://docs.github.com/rest");

} // namespace

void StandInAccount::addRepository(const QString &owner, const QString &name, const StandInRepository &looks)
{
    const QString key = repositoryKey(owner, name);
    const qint64 id =
        m_repositories.contains(key) ? m_repositories.value(key).id : 1000 + m_repositories.size();
    m_repositories.insert(key, Repository{owner, name, looks, id});
}

const StandInAccount::Repository *StandInAccount::repositoryOf(const QString &owner,
                                                               const QString &repo) const
{
    const auto it = m_repositories.constFind(repositoryKey(owner, repo));
    return it == m_repositories.constEnd() ? nullptr : &*it;
}

bool StandInAccount::mayWriteWorkflows(const Repository &repository) const
{
    if (m_classicScopes)
        return m_classicScopes->contains(QStringLiteral("workflow"));
    return repository.looks.canWriteWorkflows;
}

void StandInAccount::addRoutes(StandInGitHubRoutes &routes)
{
    routes.api.add("GET", "/user", this, &StandInAccount::getUser);
    routes.api.add("GET", "/repos/{}/{}",
                   repositoryRoute(Access::Read, this, &StandInAccount::getRepository));
}

StandInRoutes::Handler StandInAccount::repositoryRoute(Access access, RepositoryHandler handler)
{
    return [this, access, handler = std::move(handler)](const StandInRequest &request,
                                                        const QByteArrayList &captures,
                                                        const std::optional<StandInFault> &fault) {
        if (auto refused = refusal(request))
            return *refused;
        const QString owner = QUrl::fromPercentEncoding(captures.at(0));
        const QString repo = QUrl::fromPercentEncoding(captures.at(1));
        const QString key = repositoryKey(owner, repo);
        const auto it = m_repositories.find(key);
        if (it == m_repositories.end())
            return notFound();
        if (access == Access::Write && !it->looks.canPush)
            return error(403, QStringLiteral("Resource not accessible by personal access token"));
        return handler(RepositoryCall{request, *it, owner, repo, key, captures.mid(2), fault});
    };
}

std::optional<StandInAnswer> StandInAccount::refusal(const StandInRequest &request) const
{
    if (request.header("user-agent").value_or(QByteArray()).trimmed().isEmpty()) {
        return error(403, QStringLiteral("Request forbidden by administrative rules. Please make sure your "
                                         "request has a User-Agent header."));
    }
    const QByteArray authorization = request.header("authorization").value_or(QByteArray());
    if (authorization.isEmpty())
        return error(401, QStringLiteral("Requires authentication"));
    const qsizetype space = authorization.indexOf(' ');
    const QByteArray scheme = authorization.left(space).toLower();
    const QByteArray credential = space < 0 ? QByteArray() : authorization.mid(space + 1).trimmed();
    if ((scheme != "token" && scheme != "bearer") || credential != m_token.toUtf8())
        return error(401, QStringLiteral("Bad credentials"));
    return std::nullopt;
}

StandInAnswer StandInAccount::getUser(const StandInRequest &request, const QByteArrayList &,
                                      const std::optional<StandInFault> &) const
{
    if (auto refused = refusal(request))
        return *refused;
    return StandInAnswer::json(200, QJsonObject{{"login", m_login},
                                                {"id", 1},
                                                {"type", "User"},
                                                {"html_url", m_origin.toString() + u'/' + m_login}});
}

StandInAnswer StandInAccount::getRepository(const RepositoryCall &call) const
{
    const Repository &repository = call.repository;
    const bool push = repository.looks.canPush;
    const QString fullName = repository.owner + u'/' + repository.name;
    return StandInAnswer::json(
        200, QJsonObject{
                 {"id", repository.id},
                 {"name", repository.name},
                 {"full_name", fullName},
                 {"owner", QJsonObject{{"login", repository.owner}, {"type", "User"}}},
                 {"private", repository.looks.isPrivate},
                 {"visibility", repository.looks.isPrivate ? "private" : "public"},
                 {"html_url", m_origin.toString() + u'/' + fullName},
                 {"url", apiUrlOf(repository.owner, repository.name)},
                 {"default_branch", "main"},
                 {"size", repository.looks.empty ? 0 : 1},
                 {"permissions",
                  QJsonObject{
                      {"admin", push}, {"maintain", push}, {"push", push}, {"triage", push}, {"pull", true}}},
             });
}

QString StandInAccount::apiUrlOf(const QString &owner, const QString &repo) const
{
    return m_origin.toString() + QStringLiteral("/repos/%1/%2").arg(owner, repo);
}

QString StandInAccount::repositoryKey(const QString &owner, const QString &repo)
{
    return owner.toLower() + u'/' + repo.toLower();
}

StandInAnswer StandInAccount::error(int status, const QString &message)
{
    return StandInAnswer::json(status, QJsonObject{{"message", message}, {"documentation_url", kDocs}});
}

StandInAnswer StandInAccount::notFound()
{
    return error(404, QStringLiteral("Not Found"));
}

StandInAnswer StandInAccount::validationFailed(const QJsonObject &error)
{
    return StandInAnswer::json(422, QJsonObject{{"message", "Validation Failed"},
                                                {"errors", QJsonArray{error}},
                                                {"documentation_url", kDocs}});
}

std::optional<StandInAnswer> StandInAccount::readJsonBody(const StandInRequest &request, QJsonObject *body,
                                                          std::initializer_list<QStringView> required)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return error(400, QStringLiteral("Problems parsing JSON"));
    *body = document.object();
    return missingString(*body, required);
}

std::optional<StandInAnswer> StandInAccount::missingString(const QJsonObject &body,
                                                           std::initializer_list<QStringView> fields)
{
    for (const QStringView field : fields) {
        if (!body.value(field).isString())
            return error(422, QStringLiteral("Invalid request.\n\n\"%1\" wasn't supplied.").arg(field));
    }
    return std::nullopt;
}
