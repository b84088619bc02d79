// SPDX-License-Identifier: MIT
#include "stand_in_pages.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>

namespace {

QString decoded(const QByteArray &part)
{
    return QUrl::fromPercentEncoding(part);
}

QByteArray contentTypeOf(const QString &path)
{
    if (path.endsWith(QLatin1String(".html")))
        return "text/html; charset=utf-8";
    if (path.endsWith(QLatin1String(".js")))
        return "application/javascript; charset=utf-8";
    if (path.endsWith(QLatin1String(".css")))
        return "text/css; charset=utf-8";
    return "application/octet-stream";
}

} // namespace

QList<QPair<QByteArray, QByteArray>> StandInPages::crossOriginHeaders()
{
    // As GitHub's REST API documents them for requests from any origin.
    return {
        {"Access-Control-Allow-Origin", "*"},
        {"Access-Control-Expose-Headers",
         "ETag, Link, Location, Retry-After, X-GitHub-OTP, X-RateLimit-Limit, X-RateLimit-Remaining, "
         "X-RateLimit-Used, X-RateLimit-Resource, X-RateLimit-Reset, X-OAuth-Scopes, "
         "X-Accepted-OAuth-Scopes, "
         "X-Poll-Interval, X-GitHub-Media-Type, X-GitHub-SSO, X-GitHub-Request-Id, Deprecation, Sunset"},
    };
}

void StandInPages::addRoutes(StandInGitHubRoutes &routes)
{
    using Access = StandInAccount::Access;
    routes.api.add("GET", "/repos/{}/{}/git/ref/{...}",
                   m_account.repositoryRoute(Access::Read, this, &StandInPages::getRef));
    routes.api.add("GET", "/repos/{}/{}/git/commits/{}",
                   m_account.repositoryRoute(Access::Read, this, &StandInPages::getCommit));
    routes.api.add("POST", "/repos/{}/{}/git/trees",
                   m_account.repositoryRoute(Access::Write, this, &StandInPages::createTree));
    routes.api.add("POST", "/repos/{}/{}/git/commits",
                   m_account.repositoryRoute(Access::Write, this, &StandInPages::createCommit));
    routes.api.add("POST", "/repos/{}/{}/git/refs",
                   m_account.repositoryRoute(Access::Write, this, &StandInPages::createRef));
    routes.api.add("PATCH", "/repos/{}/{}/git/refs/{...}",
                   m_account.repositoryRoute(Access::Write, this, &StandInPages::updateRef));
    routes.api.add("GET", "/repos/{}/{}/pages",
                   m_account.repositoryRoute(Access::Read, this, &StandInPages::getSite));
    routes.api.add("POST", "/repos/{}/{}/pages",
                   m_account.repositoryRoute(Access::Write, this, &StandInPages::createSite));
    // A browser's preflight, which a page that sends only simple requests never causes.
    routes.api.add("OPTIONS", "/{...}", [](const StandInRequest &, const QByteArrayList &, const auto &) {
        QList<QPair<QByteArray, QByteArray>> headers = crossOriginHeaders();
        headers.append(
            qMakePair(QByteArray("Access-Control-Allow-Headers"),
                      QByteArray("Authorization, Content-Type, If-Match, If-Modified-Since, If-None-Match, "
                                 "If-Unmodified-Since, X-GitHub-OTP, X-Requested-With")));
        headers.append(qMakePair(QByteArray("Access-Control-Allow-Methods"),
                                 QByteArray("GET, POST, PATCH, PUT, DELETE")));
        headers.append(qMakePair(QByteArray("Access-Control-Max-Age"), QByteArray("86400")));
        return StandInAnswer(204, {}, {}, headers);
    });
    routes.pages.add("GET", "/{}/{...}", this, &StandInPages::serveSite);
}

QString StandInPages::shaOf(const QByteArray &what)
{
    return QString::fromLatin1(QCryptographicHash::hash(what, QCryptographicHash::Sha1).toHex());
}

StandInAnswer StandInPages::getRef(const RepositoryCall &call) const
{
    const QString ref = decoded(call.captures.join('/'));
    const QString sha = m_refs.value(call.key).value(ref);
    if (sha.isEmpty())
        return StandInAccount::notFound();
    return StandInAnswer::json(200, QJsonObject{{"ref", QStringLiteral("refs/") + ref},
                                                {"object", QJsonObject{{"sha", sha}, {"type", "commit"}}},
                                                {"url", m_account.apiUrlOf(call.owner, call.repo) +
                                                            QStringLiteral("/git/refs/") + ref}});
}

StandInAnswer StandInPages::getCommit(const RepositoryCall &call) const
{
    const auto commit = m_commits.constFind(decoded(call.captures.at(0)));
    if (commit == m_commits.cend())
        return StandInAccount::notFound();
    QJsonArray parents;
    for (const QString &parent : commit->parents)
        parents.append(QJsonObject{{"sha", parent}});
    return StandInAnswer::json(200, QJsonObject{{"sha", commit.key()},
                                                {"message", commit->message},
                                                {"tree", QJsonObject{{"sha", commit->tree}}},
                                                {"parents", parents}});
}

StandInAnswer StandInPages::createTree(const RepositoryCall &call)
{
    QJsonObject input;
    if (auto refused = StandInAccount::readJsonBody(call.request, &input))
        return *refused;
    Tree tree;
    if (input.contains(u"base_tree")) {
        const auto base = m_trees.constFind(input.value(u"base_tree").toString());
        if (base == m_trees.cend())
            return StandInAccount::error(422, QStringLiteral("base_tree is not a valid tree oid"));
        tree = *base;
    }
    const QJsonArray entries = input.value(u"tree").toArray();
    if (entries.isEmpty())
        return StandInAccount::error(422, QStringLiteral("Invalid tree info"));
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QString path = entry.value(u"path").toString();
        if (path.isEmpty() || path.startsWith(u'/') || entry.value(u"type").toString() != u"blob" ||
            entry.value(u"mode").toString() != u"100644" || !entry.value(u"content").isString())
            return StandInAccount::error(422, QStringLiteral("Invalid tree info"));
        tree.insert(path, entry.value(u"content").toString().toUtf8());
    }
    QByteArray identity;
    for (auto it = tree.cbegin(); it != tree.cend(); ++it)
        identity += it.key().toUtf8() + '\0' + QCryptographicHash::hash(it.value(), QCryptographicHash::Sha1);
    const QString sha = shaOf("tree " + identity);
    m_trees.insert(sha, tree);
    return StandInAnswer::json(201, QJsonObject{{"sha", sha}});
}

StandInAnswer StandInPages::createCommit(const RepositoryCall &call)
{
    QJsonObject input;
    if (auto refused = StandInAccount::readJsonBody(call.request, &input, {u"message", u"tree"}))
        return *refused;
    Commit commit;
    commit.message = input.value(u"message").toString();
    commit.tree = input.value(u"tree").toString();
    if (!m_trees.contains(commit.tree))
        return StandInAccount::error(422, QStringLiteral("Tree SHA does not exist"));
    for (const QJsonValue &parent : input.value(u"parents").toArray()) {
        if (!m_commits.contains(parent.toString()))
            return StandInAccount::error(
                422, QStringLiteral("Parent SHA does not exist or is not a commit object"));
        commit.parents << parent.toString();
    }
    const QString sha = shaOf("commit " + commit.tree.toLatin1() + QByteArray::number(++m_made));
    m_commits.insert(sha, commit);
    return StandInAnswer::json(201, QJsonObject{{"sha", sha}, {"message", commit.message}});
}

StandInAnswer StandInPages::createRef(const RepositoryCall &call)
{
    QJsonObject input;
    if (auto refused = StandInAccount::readJsonBody(call.request, &input, {u"ref", u"sha"}))
        return *refused;
    const QString ref = input.value(u"ref").toString();
    if (!ref.startsWith(QLatin1String("refs/")) || ref.count(u'/') < 2)
        return StandInAccount::error(
            422, QStringLiteral("Reference name must start with 'refs/' and have at least two slashes."));
    const QString name = ref.mid(5);
    if (m_refs.value(call.key).contains(name))
        return StandInAccount::error(422, QStringLiteral("Reference already exists"));
    if (!m_commits.contains(input.value(u"sha").toString()))
        return StandInAccount::error(422, QStringLiteral("Object does not exist"));
    m_refs[call.key].insert(name, input.value(u"sha").toString());
    return StandInAnswer::json(
        201, QJsonObject{{"ref", ref}, {"object", QJsonObject{{"sha", input.value(u"sha")}}}});
}

StandInAnswer StandInPages::updateRef(const RepositoryCall &call)
{
    QJsonObject input;
    if (auto refused = StandInAccount::readJsonBody(call.request, &input, {u"sha"}))
        return *refused;
    const QString name = decoded(call.captures.join('/'));
    const QString current = m_refs.value(call.key).value(name);
    if (current.isEmpty())
        return StandInAccount::error(422, QStringLiteral("Reference does not exist"));
    const QString sha = input.value(u"sha").toString();
    const auto commit = m_commits.constFind(sha);
    if (commit == m_commits.cend())
        return StandInAccount::error(422, QStringLiteral("Object does not exist"));
    if (!input.value(u"force").toBool(false) && !commit->parents.contains(current))
        return StandInAccount::error(422, QStringLiteral("Update is not a fast forward"));
    m_refs[call.key].insert(name, sha);
    return StandInAnswer::json(
        200, QJsonObject{{"ref", QStringLiteral("refs/") + name}, {"object", QJsonObject{{"sha", sha}}}});
}

QJsonObject StandInPages::siteJson(const RepositoryCall &call, const Site &site) const
{
    const QString html = m_pagesOrigin.toString() + u'/' + call.repository.name + u'/';
    return QJsonObject{{"url", m_account.apiUrlOf(call.owner, call.repo) + QStringLiteral("/pages")},
                       {"status", "built"},
                       {"html_url", html},
                       {"build_type", "legacy"},
                       {"source", QJsonObject{{"branch", site.branch}, {"path", site.path}}},
                       {"public", true},
                       {"https_enforced", true}};
}

StandInAnswer StandInPages::getSite(const RepositoryCall &call) const
{
    const auto site = m_sites.constFind(call.key);
    if (site == m_sites.cend())
        return StandInAccount::notFound();
    return StandInAnswer::json(200, siteJson(call, *site));
}

StandInAnswer StandInPages::createSite(const RepositoryCall &call)
{
    if (!call.repository.looks.pagesWritable)
        return StandInAccount::error(403, QStringLiteral("Resource not accessible by personal access token"));
    if (m_sites.contains(call.key))
        return StandInAccount::error(409, QStringLiteral("GitHub Pages is already enabled."));
    QJsonObject input;
    if (auto refused = StandInAccount::readJsonBody(call.request, &input))
        return *refused;
    const QJsonObject source = input.value(u"source").toObject();
    const Site site{source.value(u"branch").toString(), source.value(u"path").toString(QStringLiteral("/"))};
    if (site.branch.isEmpty() || !m_refs.value(call.key).contains(QStringLiteral("heads/") + site.branch))
        return StandInAccount::error(422, QStringLiteral("The selected branch does not exist"));
    m_sites.insert(call.key, site);
    return StandInAnswer::json(201, siteJson(call, site));
}

StandInAnswer StandInPages::serveSite(const StandInRequest &, const QByteArrayList &captures,
                                      const std::optional<StandInFault> &) const
{
    const StandInAnswer notFound{404, "Not Found", "text/plain; charset=utf-8"};
    // One Pages origin for every owner: the first segment names the repository.
    const QString repo = decoded(captures.at(0));
    QString path = decoded(captures.mid(1).join('/'));
    if (path.isEmpty() || path.endsWith(u'/'))
        path += QStringLiteral("index.html");
    for (auto site = m_sites.cbegin(); site != m_sites.cend(); ++site) {
        if (!site.key().endsWith(u'/' + repo.toLower()))
            continue;
        const QString head = m_refs.value(site.key()).value(QStringLiteral("heads/") + site->branch);
        const auto commit = m_commits.constFind(head);
        if (commit == m_commits.cend())
            return notFound;
        const Tree tree = m_trees.value(commit->tree);
        const auto file = tree.constFind(path);
        if (file == tree.cend())
            return notFound;
        return StandInAnswer(200, *file, contentTypeOf(path));
    }
    return notFound;
}

std::optional<QByteArray> StandInPages::branchFile(const QString &owner, const QString &repo,
                                                   const QString &branch, const QString &path) const
{
    const QString head =
        m_refs.value(StandInAccount::repositoryKey(owner, repo)).value(QStringLiteral("heads/") + branch);
    const auto commit = m_commits.constFind(head);
    if (commit == m_commits.cend())
        return std::nullopt;
    const Tree tree = m_trees.value(commit->tree);
    const auto file = tree.constFind(path);
    return file == tree.cend() ? std::nullopt : std::optional(*file);
}

int StandInPages::commitCount(const QString &owner, const QString &repo, const QString &branch) const
{
    int count = 0;
    QString sha =
        m_refs.value(StandInAccount::repositoryKey(owner, repo)).value(QStringLiteral("heads/") + branch);
    while (m_commits.contains(sha)) {
        ++count;
        const QStringList parents = m_commits.value(sha).parents;
        sha = parents.isEmpty() ? QString() : parents.first();
    }
    return count;
}

bool StandInPages::pagesEnabled(const QString &owner, const QString &repo) const
{
    return m_sites.contains(StandInAccount::repositoryKey(owner, repo));
}

void StandInPages::enablePages(const QString &owner, const QString &repo, const QString &branch)
{
    m_sites.insert(StandInAccount::repositoryKey(owner, repo), Site{branch, QStringLiteral("/")});
}
