// SPDX-License-Identifier: MIT
#include "stand_in_contents.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

#include "stand_in_path.h"

namespace {

QByteArray gitBlobSha(const QByteArray &bytes)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData("blob " + QByteArray::number(bytes.size()) + '\0');
    hash.addData(bytes);
    return hash.result().toHex();
}

//! GitHub's 409 for a "sha" that names another version than the one stored.
StandInAnswer shaConflict(const QString &path, const QString &given)
{
    return StandInAccount::error(409, QStringLiteral("%1 does not match %2").arg(path, given));
}

StandInAnswer rawNotFound()
{
    return StandInAnswer{404, "404: Not Found", "text/plain; charset=utf-8"};
}

//! Base64 in lines of 60 characters, each ended by a line break, as GitHub sends a file's content.
QString base64Lines(const QByteArray &bytes)
{
    const QByteArray text = bytes.toBase64();
    QByteArray lines;
    for (qsizetype at = 0; at < text.size(); at += 60)
        lines += text.mid(at, 60) + '\n';
    return QString::fromLatin1(lines);
}

bool isWorkflowPath(const QString &path)
{
    return path.startsWith(QLatin1String(".github/workflows/"));
}

} // namespace

void StandInContents::addRoutes(StandInGitHubRoutes &routes)
{
    using Access = StandInAccount::Access;
    const auto path = QByteArrayLiteral("/repos/{}/{}/contents/{...}");
    routes.api.add("PUT", path, m_account.repositoryRoute(Access::Write, this, &StandInContents::put));
    routes.api.add("GET", path, m_account.repositoryRoute(Access::Read, this, &StandInContents::get));
    routes.api.add("DELETE", path, m_account.repositoryRoute(Access::Write, this, &StandInContents::remove));
    routes.links.add("GET", "/raw/{}/{}/main/{...}", this, &StandInContents::download);
    // Like GitHub's file host, which answers any other address with plain text.
    routes.links.add("GET", "/raw/{...}",
                     [](const StandInRequest &, const QByteArrayList &, const std::optional<StandInFault> &) {
                         return rawNotFound();
                     });
}

std::optional<QByteArray> StandInContents::storedFile(const QString &owner, const QString &repo,
                                                      const QString &path) const
{
    const auto it = m_files.constFind(StandInAccount::repositoryKey(owner, repo) + u'/' + path);
    if (it == m_files.constEnd())
        return std::nullopt;
    return it->bytes;
}

StandInAnswer StandInContents::put(const RepositoryCall &call)
{
    const QStringList segments = StandInPath::decode(call.captures.at(0));
    if (segments.contains(QString()))
        return StandInAccount::notFound();
    const QString path = segments.join(u'/');
    // GitHub's answer to a token without the workflows permission: as if the path were not there.
    if (isWorkflowPath(path) && !m_account.mayWriteWorkflows(call.repository))
        return StandInAccount::notFound();

    QJsonObject input;
    if (auto refused = StandInAccount::readJsonBody(call.request, &input, {u"message", u"content"}))
        return *refused;
    const auto decoded = QByteArray::fromBase64Encoding(input.value(u"content").toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return StandInAccount::error(422, QStringLiteral("content is not valid Base64"));

    const QString key = call.key + u'/' + path;
    int status = 201;
    if (m_files.contains(key)) {
        if (auto refused = StandInAccount::missingString(input, {u"sha"}))
            return *refused;
        if (input.value(u"sha").toString().toLatin1() != m_files.value(key).sha)
            return shaConflict(path, input.value(u"sha").toString());
        status = 200;
    } else {
        m_storedOrder << key;
    }
    StoredFile file{*decoded, gitBlobSha(*decoded), {}};
    if (call.repository.looks.isPrivate)
        file.downloadToken = gitBlobSha(key.toUtf8() + file.sha).left(29).toUpper();
    m_files.insert(key, file);
    // The first commit makes the repository able to hold releases.
    call.repository.looks.empty = false;

    QJsonObject content = contentOf(call.owner, call.repo, segments, file);
    const QJsonObject commit = commitOf(call.owner, call.repo, gitBlobSha(key.toUtf8() + file.sha),
                                        input.value(u"message").toString());

    const std::optional<StandInFault> &fault = call.fault;
    if (fault && fault->status)
        status = *fault->status;
    const StandInFault::Malformed malformed = fault ? fault->malformed : StandInFault::Malformed::None;
    switch (malformed) {
    case StandInFault::Malformed::NotJson:
        return StandInAnswer{status, "<html><body>Created</body></html>", "text/html; charset=utf-8"};
    case StandInFault::Malformed::JsonList:
        return StandInAnswer::json(status, QJsonArray{QJsonObject{{"content", content}}});
    case StandInFault::Malformed::ContentWrongType:
        return StandInAnswer::json(
            status, QJsonObject{{"content", content.value(u"download_url")}, {"commit", commit}});
    case StandInFault::Malformed::MissingDownloadUrl:
        content.remove(u"download_url");
        break;
    case StandInFault::Malformed::NoResult:
    case StandInFault::Malformed::None:
        break;
    }
    return StandInAnswer::json(status, QJsonObject{{"content", content}, {"commit", commit}});
}

StandInAnswer StandInContents::get(const RepositoryCall &call) const
{
    const QStringList segments = StandInPath::decode(call.captures.at(0));
    const auto it = m_files.constFind(call.key + u'/' + segments.join(u'/'));
    if (it == m_files.constEnd())
        return StandInAccount::notFound();
    QJsonObject file = contentOf(call.owner, call.repo, segments, *it);
    // As GitHub: the content itself only for files up to 1 MB.
    const bool small = it->bytes.size() <= 1024 * 1024;
    file.insert("content", small ? base64Lines(it->bytes) : QString());
    file.insert("encoding", small ? "base64" : "none");
    return StandInAnswer::json(200, file);
}

StandInAnswer StandInContents::remove(const RepositoryCall &call)
{
    const QString path = StandInPath::decode(call.captures.at(0)).join(u'/');
    if (isWorkflowPath(path) && !m_account.mayWriteWorkflows(call.repository))
        return StandInAccount::notFound();

    QJsonObject input;
    if (auto refused = StandInAccount::readJsonBody(call.request, &input, {u"message", u"sha"}))
        return *refused;

    const QString key = call.key + u'/' + path;
    const auto it = m_files.constFind(key);
    if (it == m_files.constEnd())
        return StandInAccount::notFound();
    // As GitHub: only the version the caller names is deleted, never one committed since.
    if (input.value(u"sha").toString().toLatin1() != it->sha)
        return shaConflict(path, input.value(u"sha").toString());
    const QByteArray commitSha = gitBlobSha("delete " + key.toUtf8() + it->sha);
    m_files.erase(it);
    m_storedOrder.removeOne(key);
    return StandInAnswer::json(200, QJsonObject{{"content", QJsonValue::Null},
                                                {"commit", commitOf(call.owner, call.repo, commitSha,
                                                                    input.value(u"message").toString())}});
}

StandInAnswer StandInContents::download(const StandInRequest &request, const QByteArrayList &captures,
                                        const std::optional<StandInFault> &) const
{
    const QString owner = QUrl::fromPercentEncoding(captures.at(0));
    const QString repo = QUrl::fromPercentEncoding(captures.at(1));
    const QString path = StandInPath::decode(captures.at(2)).join(u'/');
    const auto it = m_files.constFind(StandInAccount::repositoryKey(owner, repo) + u'/' + path);
    // A private repository's file answers only to the token its download address carries.
    const QByteArray token = QUrlQuery(QString::fromLatin1(request.query)).queryItemValue("token").toLatin1();
    if (it == m_files.constEnd() || token != it->downloadToken)
        return rawNotFound();
    return StandInAnswer{200, it->bytes, "application/octet-stream"};
}

QJsonObject StandInContents::contentOf(const QString &owner, const QString &repo, const QStringList &segments,
                                       const StoredFile &file) const
{
    const QString path = segments.join(u'/');
    const QString encodedPath = QString::fromLatin1(StandInPath::encode(segments));
    const QString apiUrl = m_account.apiUrlOf(owner, repo) + QStringLiteral("/contents/") + encodedPath;
    const QString htmlUrl =
        m_account.origin().toString() + QStringLiteral("/%1/%2/blob/main/").arg(owner, repo) + encodedPath;
    const QString gitUrl =
        m_account.apiUrlOf(owner, repo) + QStringLiteral("/git/blobs/") + QString::fromLatin1(file.sha);
    return QJsonObject{
        {"name", segments.last()},
        {"path", path},
        {"sha", QString::fromLatin1(file.sha)},
        {"size", file.bytes.size()},
        {"url", apiUrl + QStringLiteral("?ref=main")},
        {"html_url", htmlUrl},
        {"git_url", gitUrl},
        {"download_url", downloadUrlOf(owner, repo, path, file.downloadToken)},
        {"type", "file"},
        {"_links",
         QJsonObject{{"self", apiUrl + QStringLiteral("?ref=main")}, {"git", gitUrl}, {"html", htmlUrl}}},
    };
}

QJsonObject StandInContents::commitOf(const QString &owner, const QString &repo, const QByteArray &commitSha,
                                      const QString &message) const
{
    const QJsonObject person{
        {"name", "Stand-in"}, {"email", "stand-in@127.0.0.1"}, {"date", "2024-01-01T00:00:00Z"}};
    return QJsonObject{
        {"sha", QString::fromLatin1(commitSha)},
        {"url",
         m_account.apiUrlOf(owner, repo) + QStringLiteral("/git/commits/") + QString::fromLatin1(commitSha)},
        {"html_url", m_account.origin().toString() + QStringLiteral("/%1/%2/commit/").arg(owner, repo) +
                         QString::fromLatin1(commitSha)},
        {"author", person},
        {"committer", person},
        {"message", message},
    };
}

QString StandInContents::downloadUrlOf(const QString &owner, const QString &repo, const QString &path,
                                       const QByteArray &token) const
{
    QString url = m_account.origin().toString() + QStringLiteral("/raw/") +
                  QString::fromLatin1(StandInPath::encode({owner, repo, QStringLiteral("main")})) + u'/' +
                  QString::fromLatin1(StandInPath::encode(path.split(u'/')));
    if (!token.isEmpty())
        url += QStringLiteral("?token=") + QString::fromLatin1(token);
    return url;
}
