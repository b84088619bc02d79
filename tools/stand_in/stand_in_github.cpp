// SPDX-License-Identifier: MIT
#include "stand_in_github.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include "stand_in_path.h"
#include "stand_in_releases.h"

namespace {

// Plays the GitHub REST API from memory. A request enters through answerApi, answerUpload or
// answerLink, each with its own route table, and the matched handler checks access, works on the
// stored state and builds the JSON reply. Repositories and files sit in hashes under lower-cased
// owner/repo keys, while releases and their assets are left to StandInReleases, which registers
// its own routes in the same tables. The origin and the token have to be set before requests
// arrive, because replies build their addresses from the one and access checks compare with the
// other.
const QString kDocs = QStringLiteral("https://docs.github.com/rest");

// Computes the id git itself gives a blob: SHA-1 over a header, a NUL byte and the content, as 40
// lowercase hex digits. For the five bytes "hello" the hashed data is "blob 5", NUL, "hello". The
// NUL has to be added as a single char, since a string literal would end at it. The same function
// also derives made-up commit ids and download tokens from other text.
QByteArray gitBlobSha(const QByteArray &bytes)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData("blob " + QByteArray::number(bytes.size()) + '\0');
    hash.addData(bytes);
    return hash.result().toHex();
}

} // namespace

// Members are built in declaration order, so StandInReleases receives this object while the three
// route tables do not exist yet. Its constructor must not touch them; that is why its routes are
// added by a separate call in the body.
StandInGitHub::StandInGitHub() : m_releases(std::make_unique<StandInReleases>(*this))
{
    m_api.add("GET", "/user", this, &StandInGitHub::getUser);
    m_api.add("GET", "/repos/{}/{}", this, &StandInGitHub::getRepository);
    m_api.add("PUT", "/repos/{}/{}/contents/{...}", this, &StandInGitHub::putContents);
    m_api.add("GET", "/repos/{}/{}/contents/{...}", this, &StandInGitHub::getContents);
    m_api.add("DELETE", "/repos/{}/{}/contents/{...}", this, &StandInGitHub::deleteContents);
    m_releases->addRoutes(m_api, m_uploads, m_links);
    // "main" is a literal part of the pattern and not a capture, so the handler sees three
    // captures: owner, repository and file path.
    m_links.add("GET", "/raw/{}/{}/main/{...}", this, &StandInGitHub::download);
    // Like GitHub's file host, which answers any other address with plain text.
    m_links.add("GET", "/raw/{...}",
                [](const StandInRequest &, const QByteArrayList &, const std::optional<StandInFault> &) {
                    return StandInAnswer{404, "404: Not Found", "text/plain; charset=utf-8"};
                });
}

// Defaulted here and not in the header, because the unique_ptr needs the complete StandInReleases
// type to delete it and the header only forward-declares that class.
StandInGitHub::~StandInGitHub() = default;

void StandInGitHub::setUploadsOrigin(const QUrl &origin)
{
    m_releases->setUploadsOrigin(origin);
}

void StandInGitHub::setAssetLimit(qint64 bytes)
{
    m_releases->setAssetLimit(bytes);
}

std::optional<QByteArray> StandInGitHub::storedAsset(const QString &owner, const QString &repo,
                                                     const QString &name) const
{
    return m_releases->storedAsset(owner, repo, name);
}

QStringList StandInGitHub::storedAssets() const
{
    return m_releases->storedAssets();
}

QStringList StandInGitHub::releases() const
{
    return m_releases->releases();
}

// Adding a known repository again replaces its spelling and its looks as a whole, including the
// empty flag that a commit clears, but keeps its id and its stored files.
void StandInGitHub::addRepository(const QString &owner, const QString &name, const StandInRepository &looks)
{
    const QString key = repositoryKey(owner, name);
    // Repositories are never removed, so counting up from the current size gives distinct ids: the
    // first gets 1000, the second 1001. The size has to be read before the insert below.
    const qint64 id =
        m_repositories.contains(key) ? m_repositories.value(key).id : 1000 + m_repositories.size();
    m_repositories.insert(key, Repository{owner, name, looks, id});
}

// Captures arrive percent-encoded and are decoded before the lookup. The returned pointer aims
// into the hash, so it must not be kept across an addRepository call, whose insert may move the
// entries.
StandInGitHub::Repository *StandInGitHub::repositoryOf(const QByteArrayList &captures)
{
    const auto it = m_repositories.find(
        repositoryKey(QUrl::fromPercentEncoding(captures.at(0)), QUrl::fromPercentEncoding(captures.at(1))));
    return it == m_repositories.end() ? nullptr : &*it;
}

const StandInGitHub::Repository *StandInGitHub::repositoryOf(const QString &owner, const QString &repo) const
{
    const auto it = m_repositories.constFind(repositoryKey(owner, repo));
    return it == m_repositories.constEnd() ? nullptr : &*it;
}

// The order of the checks decides which error a caller sees: a bad token gives 401 even when the
// repository does not exist, and an unknown repository gives 404 before push permission is looked
// at. Handlers test the variant for an answer first and only then take the pointer.
std::variant<StandInGitHub::Repository *, StandInAnswer>
StandInGitHub::repositoryFor(const StandInRequest &request, const QByteArrayList &captures, Access access)
{
    if (auto refused = refusal(request))
        return *refused;
    Repository *repository = repositoryOf(captures);
    if (!repository)
        return error(404, QStringLiteral("Not Found"));
    if (access == Access::Write && !repository->looks.canPush)
        return error(403, QStringLiteral("Resource not accessible by personal access token"));
    return repository;
}

// Names no repository, so it calls refusal directly instead of going through repositoryFor.
StandInAnswer StandInGitHub::getUser(const StandInRequest &request, const QByteArrayList &,
                                     const std::optional<StandInFault> &)
{
    if (auto refused = refusal(request))
        return *refused;
    return StandInAnswer::json(200, QJsonObject{{"login", m_login},
                                                {"id", 1},
                                                {"type", "User"},
                                                {"html_url", m_origin.toString() + u'/' + m_login}});
}

StandInAnswer StandInGitHub::getRepository(const StandInRequest &request, const QByteArrayList &captures,
                                           const std::optional<StandInFault> &)
{
    const auto found = repositoryFor(request, captures, Access::Read);
    if (const auto *refused = std::get_if<StandInAnswer>(&found))
        return *refused;
    const Repository *repository = std::get<Repository *>(found);
    // This one flag sets every permission above "pull" in the reply, so a repository without it
    // looks read-only to the client.
    const bool push = repository->looks.canPush;
    const QString fullName = repository->owner + u'/' + repository->name;
    // The names come from the stored repository, not from the request, so the reply shows the
    // spelling given to addRepository whatever case the caller used. "size" is 0 until the first
    // commit clears the empty flag.
    return StandInAnswer::json(
        200, QJsonObject{
                 {"id", repository->id},
                 {"name", repository->name},
                 {"full_name", fullName},
                 {"owner", QJsonObject{{"login", repository->owner}, {"type", "User"}}},
                 {"private", repository->looks.isPrivate},
                 {"visibility", repository->looks.isPrivate ? "private" : "public"},
                 {"html_url", m_origin.toString() + u'/' + fullName},
                 {"url", apiUrlOf(repository->owner, repository->name)},
                 {"default_branch", "main"},
                 {"size", repository->looks.empty ? 0 : 1},
                 {"permissions",
                  QJsonObject{
                      {"admin", push}, {"maintain", push}, {"push", push}, {"triage", push}, {"pull", true}}},
             });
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
    return request.path.startsWith("/repos/") || request.path == "/user";
}

// The fault gets the first word. When it answers in place of the service, no handler runs, so the
// token is not checked and nothing is stored. Otherwise the handler runs with the fault in hand
// and may still bend its own reply.
StandInAnswer StandInGitHub::answerApi(const StandInRequest &request,
                                       const std::optional<StandInFault> &fault)
{
    if (fault) {
        if (auto instead = fault->answerInstead(request, &StandInGitHub::error))
            return *instead;
    }
    return m_api.answer(request, fault).value_or(error(404, QStringLiteral("Not Found")));
}

// Follows the same order as answerApi but with the uploads table, which is filled only by
// StandInReleases.
StandInAnswer StandInGitHub::answerUpload(const StandInRequest &request,
                                          const std::optional<StandInFault> &fault)
{
    if (fault) {
        if (auto instead = fault->answerInstead(request, &StandInGitHub::error))
            return *instead;
    }
    return m_uploads.answer(request, fault).value_or(error(404, QStringLiteral("Not Found")));
}

std::optional<StandInAnswer> StandInGitHub::answerLink(const StandInRequest &request) const
{
    return m_links.answer(request);
}

// Static so that it can be handed to a fault as its ErrorMaker without an object; errors made by
// faults and by handlers therefore have the same shape.
StandInAnswer StandInGitHub::error(int status, const QString &message)
{
    return StandInAnswer::json(status, QJsonObject{{"message", message}, {"documentation_url", kDocs}});
}

// The parameter hides the static method of the same name, so the reply is built directly here.
StandInAnswer StandInGitHub::validationFailed(const QJsonObject &error)
{
    return StandInAnswer::json(422, QJsonObject{{"message", "Validation Failed"},
                                                {"errors", QJsonArray{error}},
                                                {"documentation_url", kDocs}});
}

// Checks run from the outside in: a missing or blank User-Agent gives 403 before the credentials
// are read, then a missing Authorization header and a wrong one give 401 with different messages.
std::optional<StandInAnswer> StandInGitHub::refusal(const StandInRequest &request) const
{
    if (request.header("user-agent").value_or(QByteArray()).trimmed().isEmpty()) {
        return error(403, QStringLiteral("Request forbidden by administrative rules. Please make sure your "
                                         "request has a User-Agent header."));
    }
    const QByteArray authorization = request.header("authorization").value_or(QByteArray());
    if (authorization.isEmpty())
        return error(401, QStringLiteral("Requires authentication"));
    // The scheme compares without regard to case and spaces around the credential are dropped, so
    // "BEARER  T" is read as "bearer" and "T". The token itself must match exactly, and a bare
    // token with no scheme before it is refused.
    const qsizetype space = authorization.indexOf(' ');
    const QByteArray scheme = authorization.left(space).toLower();
    const QByteArray credential = space < 0 ? QByteArray() : authorization.mid(space + 1).trimmed();
    if ((scheme != "token" && scheme != "bearer") || credential != m_token.toUtf8())
        return error(401, QStringLiteral("Bad credentials"));
    return std::nullopt;
}

// Creates or updates one file. All checks come before the first change to stored state, so a
// refused request leaves nothing behind. Faults are applied only after the file is stored, so a
// spoiled reply still stands for a commit that took place.
StandInAnswer StandInGitHub::putContents(const StandInRequest &request, const QByteArrayList &captures,
                                         const std::optional<StandInFault> &fault)
{
    const auto found = repositoryFor(request, captures, Access::Write);
    if (const auto *refused = std::get_if<StandInAnswer>(&found))
        return *refused;
    Repository *repository = std::get<Repository *>(found);
    const QString owner = QUrl::fromPercentEncoding(captures.at(0));
    const QString repo = QUrl::fromPercentEncoding(captures.at(1));
    const QStringList segments = StandInPath::decode(captures.at(2));
    // An empty segment, as in "a//b", cannot name a file, and the path becomes part of the storage
    // key, so it is turned away before anything is stored.
    if (segments.contains(QString()))
        return error(404, QStringLiteral("Not Found"));
    const QString path = segments.join(u'/');

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &parseError);
    // Valid JSON that is not an object, such as a list, is refused like unparsable text.
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return error(400, QStringLiteral("Problems parsing JSON"));
    const QJsonObject input = document.object();
    if (!input.value(u"message").isString())
        return error(422, QStringLiteral("Invalid request.\n\n\"message\" wasn't supplied."));
    if (!input.value(u"content").isString())
        return error(422, QStringLiteral("Invalid request.\n\n\"content\" wasn't supplied."));
    // Without the abort flag Qt skips characters outside the Base64 alphabet, and damaged input
    // would be stored as different bytes instead of being refused.
    const auto decoded = QByteArray::fromBase64Encoding(input.value(u"content").toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return error(422, QStringLiteral("content is not valid Base64"));

    const QString key = repositoryKey(owner, repo) + u'/' + path;
    int status = 201;
    // An update must name the blob it replaces: no sha gives 422, a stale one 409, the current one
    // 200. For a new file a sha is ignored and the status stays 201.
    if (m_files.contains(key)) {
        if (!input.value(u"sha").isString())
            return error(422, QStringLiteral("Invalid request.\n\n\"sha\" wasn't supplied."));
        if (input.value(u"sha").toString().toLatin1() != m_files.value(key).sha)
            return error(409,
                         QStringLiteral("%1 does not match %2").arg(path, input.value(u"sha").toString()));
        status = 200;
    } else {
        // Added only on creation, so each key appears once and an update keeps its place. No check
        // below can fail any more, so the list and m_files stay in step.
        m_storedOrder << key;
    }
    StoredFile file{*decoded, gitBlobSha(*decoded), {}};
    // The token is the first 29 of the 40 hex digits, in capitals. It depends on the key and the
    // content, so committing other bytes changes the download address and the old one stops
    // working. It is fixed at commit time: changing the repository's visibility later does not
    // touch files already stored.
    if (repository->looks.isPrivate)
        file.downloadToken = gitBlobSha(key.toUtf8() + file.sha).left(29).toUpper();
    m_files.insert(key, file);
    // The first commit makes the repository able to hold releases.
    repository->looks.empty = false;

    QJsonObject content = contentOf(owner, repo, segments, file);
    // The commit id is derived from the key and the blob id, so the same content at the same path
    // yields the same id on every run.
    const QJsonObject commit =
        commitOf(owner, repo, gitBlobSha(key.toUtf8() + file.sha), input.value(u"message").toString());

    // Replaces only the status; the file stays stored and the body keeps its usual form unless the
    // fault is also malformed.
    if (fault && fault->status)
        status = *fault->status;
    const StandInFault::Malformed malformed = fault ? fault->malformed : StandInFault::Malformed::None;
    switch (malformed) {
    case StandInFault::Malformed::NotJson:
        return StandInAnswer{status, "<html><body>Created</body></html>", "text/html; charset=utf-8"};
    case StandInFault::Malformed::JsonList:
        return StandInAnswer::json(status, QJsonArray{QJsonObject{{"content", content}}});
    // The address text takes the place of the whole object, so a client that expects an object
    // under "content" finds a string.
    case StandInFault::Malformed::ContentWrongType:
        return StandInAnswer::json(
            status, QJsonObject{{"content", content.value(u"download_url")}, {"commit", commit}});
    case StandInFault::Malformed::MissingDownloadUrl:
        content.remove(u"download_url");
        break;
    // Not a case for this service, so the usual body is sent.
    case StandInFault::Malformed::NoResult:
    case StandInFault::Malformed::None:
        break;
    }
    return StandInAnswer::json(status, QJsonObject{{"content", content}, {"commit", commit}});
}

// Returns the metadata with the blob's sha, which a client needs to update or delete the file
// afterwards.
StandInAnswer StandInGitHub::getContents(const StandInRequest &request, const QByteArrayList &captures,
                                         const std::optional<StandInFault> &)
{
    const auto found = repositoryFor(request, captures, Access::Read);
    if (const auto *refused = std::get_if<StandInAnswer>(&found))
        return *refused;
    const QStringList segments = StandInPath::decode(captures.at(2));
    const QString key =
        repositoryKey(QUrl::fromPercentEncoding(captures.at(0)), QUrl::fromPercentEncoding(captures.at(1))) +
        u'/' + segments.join(u'/');
    const auto it = m_files.constFind(key);
    if (it == m_files.constEnd())
        return error(404, QStringLiteral("Not Found"));
    QJsonObject file = contentOf(QUrl::fromPercentEncoding(captures.at(0)),
                                 QUrl::fromPercentEncoding(captures.at(1)), segments, *it);
    // As GitHub: the content itself only for files up to 1 MB.
    const bool small = it->bytes.size() <= 1024 * 1024;
    // The limit is inclusive: 1,048,576 bytes are still sent inline, one byte more gives an empty
    // "content" with encoding "none". The real size and the download address are in the reply
    // either way.
    file.insert("content", small ? QString::fromLatin1(it->bytes.toBase64()) : QString());
    file.insert("encoding", small ? "base64" : "none");
    return StandInAnswer::json(200, file);
}

// Unlike putContents, the sha is demanded before the file is looked up, so leaving it out gives
// 422 even for a path that does not exist.
StandInAnswer StandInGitHub::deleteContents(const StandInRequest &request, const QByteArrayList &captures,
                                            const std::optional<StandInFault> &)
{
    const auto found = repositoryFor(request, captures, Access::Write);
    if (const auto *refused = std::get_if<StandInAnswer>(&found))
        return *refused;
    const QString owner = QUrl::fromPercentEncoding(captures.at(0));
    const QString repo = QUrl::fromPercentEncoding(captures.at(1));
    const QString path = StandInPath::decode(captures.at(2)).join(u'/');

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(request.body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return error(400, QStringLiteral("Problems parsing JSON"));
    const QJsonObject input = document.object();
    if (!input.value(u"message").isString())
        return error(422, QStringLiteral("Invalid request.\n\n\"message\" wasn't supplied."));
    if (!input.value(u"sha").isString())
        return error(422, QStringLiteral("Invalid request.\n\n\"sha\" wasn't supplied."));

    const QString key = repositoryKey(owner, repo) + u'/' + path;
    const auto it = m_files.constFind(key);
    if (it == m_files.constEnd())
        return error(404, QStringLiteral("Not Found"));
    // As GitHub: only the version the caller names is deleted, never one committed since.
    if (input.value(u"sha").toString().toLatin1() != it->sha)
        return error(409, QStringLiteral("%1 does not match %2").arg(path, input.value(u"sha").toString()));
    // Worked out before the erase, which invalidates the iterator. The "delete " prefix keeps this
    // id apart from that of the commit that stored the same content.
    const QByteArray commitSha = gitBlobSha("delete " + key.toUtf8() + it->sha);
    m_files.erase(it);
    // Keeps storedPaths in step with m_files; a file created again later goes to the end of the
    // list.
    m_storedOrder.removeOne(key);
    return StandInAnswer::json(
        200, QJsonObject{{"content", QJsonValue::Null},
                         {"commit", commitOf(owner, repo, commitSha, input.value(u"message").toString())}});
}

// Does not call refusal, so a download address works without an Authorization header, as a plain
// link must.
StandInAnswer StandInGitHub::download(const StandInRequest &request, const QByteArrayList &captures,
                                      const std::optional<StandInFault> &) const
{
    const QString owner = QUrl::fromPercentEncoding(captures.at(0));
    const QString repo = QUrl::fromPercentEncoding(captures.at(1));
    const QString path = StandInPath::decode(captures.at(2)).join(u'/');
    const auto it = m_files.constFind(repositoryKey(owner, repo) + u'/' + path);
    // A private repository's file answers only to the token its download address carries.
    const QByteArray token = QUrlQuery(QString::fromLatin1(request.query)).queryItemValue("token").toLatin1();
    // The end check has to come first, as it guards the access through the iterator. A wrong token
    // and a missing file get the same reply, so a caller cannot tell them apart.
    if (it == m_files.constEnd() || token != it->downloadToken)
        return StandInAnswer{404, "404: Not Found", "text/plain; charset=utf-8"};
    return StandInAnswer{200, it->bytes, "application/octet-stream"};
}

// Addresses use the encoded path, while "path" and "name" carry the decoded text. The segment list
// must not be empty, because the name is its last entry. Owner and repository appear as the caller
// spelled them.
QJsonObject StandInGitHub::contentOf(const QString &owner, const QString &repo, const QStringList &segments,
                                     const StoredFile &file) const
{
    const QString path = segments.join(u'/');
    const QString encodedPath = QString::fromLatin1(StandInPath::encode(segments));
    const QString apiUrl = apiUrlOf(owner, repo) + QStringLiteral("/contents/") + encodedPath;
    const QString htmlUrl =
        m_origin.toString() + QStringLiteral("/%1/%2/blob/main/").arg(owner, repo) + encodedPath;
    const QString gitUrl =
        apiUrlOf(owner, repo) + QStringLiteral("/git/blobs/") + QString::fromLatin1(file.sha);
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

// Author and date are constants, so replies are the same on every run; only the id and the message
// vary, and the caller supplies both.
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
    // The two-argument form of arg replaces both places in one pass, so a percent sign and digit
    // inside the owner are not taken for a placeholder.
    return m_origin.toString() + QStringLiteral("/repos/%1/%2").arg(owner, repo);
}

// Has to agree with the raw route registered in the constructor, or the addresses handed out would
// not reach download. The path is split first so that its slashes stay separators and only the
// segments are encoded. With owner Ann, repository Pics and path a.png the result is the origin
// plus "/raw/Ann/Pics/main/a.png", followed by "?token=" and the token when there is one.
QString StandInGitHub::downloadUrlOf(const QString &owner, const QString &repo, const QString &path,
                                     const QByteArray &token) const
{
    QString url = m_origin.toString() + QStringLiteral("/raw/") +
                  QString::fromLatin1(StandInPath::encode({owner, repo, QStringLiteral("main")})) + u'/' +
                  QString::fromLatin1(StandInPath::encode(path.split(u'/')));
    if (!token.isEmpty())
        url += QStringLiteral("?token=") + QString::fromLatin1(token);
    return url;
}

// The one place that makes names independent of case. The result is the key in m_repositories and
// the prefix of keys in m_files, so every lookup has to go through it: "Ann/Pics" and "ann/PICS"
// both become "ann/pics".
QString StandInGitHub::repositoryKey(const QString &owner, const QString &repo)
{
    return owner.toLower() + u'/' + repo.toLower();
}
