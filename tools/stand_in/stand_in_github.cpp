// SPDX-License-Identifier: MIT
#include "stand_in_github.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "stand_in_path.h"

namespace {

const QString kDocs = QStringLiteral("https://docs.github.com/rest");

QByteArray gitBlobSha(const QByteArray &bytes)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData("blob " + QByteArray::number(bytes.size()) + '\0');
    hash.addData(bytes);
    return hash.result().toHex();
}

} // namespace

StandInGitHub::StandInGitHub()
{
    m_api.add("PUT", "/repos/{}/{}/contents/{...}", this, &StandInGitHub::putContents);
    m_links.add("GET", "/raw/{}/{}/main/{...}", this, &StandInGitHub::download);
    // Like GitHub's file host, which answers any other address with plain text.
    m_links.add("GET", "/raw/{...}",
                [](const StandInRequest &, const QByteArrayList &, const std::optional<StandInFault> &) {
                    return StandInAnswer{404, "404: Not Found", "text/plain; charset=utf-8"};
                });
}

void StandInGitHub::addRepository(const QString &owner, const QString &name)
{
    const QString key = repositoryKey(owner, name);
    if (!m_repositories.contains(key))
        m_repositories << key;
}

std::optional<QByteArray> StandInGitHub::storedFile(const QString &owner, const QString &repo,
                                                    const QString &path) const
{
    const auto it = m_files.constFind(repositoryKey(owner, repo) + u'/' + path);
    if (it == m_files.constEnd())
        return std::nullopt;
    return it->bytes;
}

bool StandInGitHub::isApiRequest(const StandInRequest &request) const
{
    return request.path.startsWith("/repos/");
}

StandInAnswer StandInGitHub::answerApi(const StandInRequest &request,
                                       const std::optional<StandInFault> &fault)
{
    if (fault) {
        if (auto instead = fault->answerInstead(request, &StandInGitHub::error))
            return *instead;
    }
    return m_api.answer(request, fault).value_or(error(404, QStringLiteral("Not Found")));
}

std::optional<StandInAnswer> StandInGitHub::answerLink(const StandInRequest &request) const
{
    return m_links.answer(request);
}

StandInAnswer StandInGitHub::error(int status, const QString &message)
{
    return StandInAnswer::json(status, QJsonObject{{"message", message}, {"documentation_url", kDocs}});
}

std::optional<StandInAnswer> StandInGitHub::refusal(const StandInRequest &request) const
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

StandInAnswer StandInGitHub::putContents(const StandInRequest &request, const QByteArrayList &captures,
                                         const std::optional<StandInFault> &fault)
{
    if (auto refused = refusal(request))
        return *refused;
    const QString owner = QUrl::fromPercentEncoding(captures.at(0));
    const QString repo = QUrl::fromPercentEncoding(captures.at(1));
    if (!m_repositories.contains(repositoryKey(owner, repo)))
        return error(404, QStringLiteral("Not Found"));
    const QStringList segments = StandInPath::decode(captures.at(2));
    if (segments.contains(QString()))
        return error(404, QStringLiteral("Not Found"));
    const QString path = segments.join(u'/');

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return error(400, QStringLiteral("Problems parsing JSON"));
    const QJsonObject input = document.object();
    if (!input.value(u"message").isString())
        return error(422, QStringLiteral("Invalid request.\n\n\"message\" wasn't supplied."));
    if (!input.value(u"content").isString())
        return error(422, QStringLiteral("Invalid request.\n\n\"content\" wasn't supplied."));
    const auto decoded = QByteArray::fromBase64Encoding(input.value(u"content").toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return error(422, QStringLiteral("content is not valid Base64"));

    const QString key = repositoryKey(owner, repo) + u'/' + path;
    int status = 201;
    if (m_files.contains(key)) {
        if (!input.value(u"sha").isString())
            return error(422, QStringLiteral("Invalid request.\n\n\"sha\" wasn't supplied."));
        if (input.value(u"sha").toString().toLatin1() != m_files.value(key).sha)
            return error(409,
                         QStringLiteral("%1 does not match %2").arg(path, input.value(u"sha").toString()));
        status = 200;
    } else {
        m_storedOrder << key;
    }
    const QByteArray sha = gitBlobSha(*decoded);
    m_files.insert(key, StoredFile{*decoded, sha});

    QJsonObject content = contentOf(owner, repo, segments, sha, decoded.decoded.size());
    const QJsonObject commit =
        commitOf(owner, repo, gitBlobSha(key.toUtf8() + sha), input.value(u"message").toString());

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
            status, QJsonObject{{"content", downloadUrlOf(owner, repo, path)}, {"commit", commit}});
    case StandInFault::Malformed::MissingDownloadUrl:
        content.remove(u"download_url");
        break;
    case StandInFault::Malformed::NoResult:
    case StandInFault::Malformed::None:
        break;
    }
    return StandInAnswer::json(status, QJsonObject{{"content", content}, {"commit", commit}});
}

StandInAnswer StandInGitHub::download(const StandInRequest &, const QByteArrayList &captures,
                                      const std::optional<StandInFault> &) const
{
    const QString owner = QUrl::fromPercentEncoding(captures.at(0));
    const QString repo = QUrl::fromPercentEncoding(captures.at(1));
    const QString path = StandInPath::decode(captures.at(2)).join(u'/');
    const auto it = m_files.constFind(repositoryKey(owner, repo) + u'/' + path);
    if (it == m_files.constEnd())
        return StandInAnswer{404, "404: Not Found", "text/plain; charset=utf-8"};
    return StandInAnswer{200, it->bytes, "application/octet-stream"};
}

QJsonObject StandInGitHub::contentOf(const QString &owner, const QString &repo, const QStringList &segments,
                                     const QByteArray &sha, qint64 size) const
{
    const QString path = segments.join(u'/');
    const QString encodedPath = QString::fromLatin1(StandInPath::encode(segments));
    const QString apiUrl = apiUrlOf(owner, repo) + QStringLiteral("/contents/") + encodedPath;
    const QString htmlUrl =
        m_origin.toString() + QStringLiteral("/%1/%2/blob/main/").arg(owner, repo) + encodedPath;
    const QString gitUrl = apiUrlOf(owner, repo) + QStringLiteral("/git/blobs/") + QString::fromLatin1(sha);
    return QJsonObject{
        {"name", segments.last()},
        {"path", path},
        {"sha", QString::fromLatin1(sha)},
        {"size", size},
        {"url", apiUrl + QStringLiteral("?ref=main")},
        {"html_url", htmlUrl},
        {"git_url", gitUrl},
        {"download_url", downloadUrlOf(owner, repo, path)},
        {"type", "file"},
        {"_links",
         QJsonObject{{"self", apiUrl + QStringLiteral("?ref=main")}, {"git", gitUrl}, {"html", htmlUrl}}},
    };
}

QJsonObject StandInGitHub::commitOf(const QString &owner, const QString &repo, const QByteArray &commitSha,
                                    const QString &message) const
{
    const QJsonObject person{
        {"name", "Stand-in"}, {"email", "stand-in@127.0.0.1"}, {"date", "2024-01-01T00:00:00Z"}};
    return QJsonObject{
        {"sha", QString::fromLatin1(commitSha)},
        {"url", apiUrlOf(owner, repo) + QStringLiteral("/git/commits/") + QString::fromLatin1(commitSha)},
        {"html_url", m_origin.toString() + QStringLiteral("/%1/%2/commit/").arg(owner, repo) +
                         QString::fromLatin1(commitSha)},
        {"author", person},
        {"committer", person},
        {"message", message},
    };
}

QString StandInGitHub::apiUrlOf(const QString &owner, const QString &repo) const
{
    return m_origin.toString() + QStringLiteral("/repos/%1/%2").arg(owner, repo);
}

QString StandInGitHub::downloadUrlOf(const QString &owner, const QString &repo, const QString &path) const
{
    return m_origin.toString() + QStringLiteral("/raw/") +
           QString::fromLatin1(StandInPath::encode({owner, repo, QStringLiteral("main")})) + u'/' +
           QString::fromLatin1(StandInPath::encode(path.split(u'/')));
}

QString StandInGitHub::repositoryKey(const QString &owner, const QString &repo)
{
    return owner.toLower() + u'/' + repo.toLower();
}
