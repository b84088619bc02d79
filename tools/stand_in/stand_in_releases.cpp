// SPDX-License-Identifier: MIT
#include "stand_in_releases.h"

#include <QCryptographicHash>
#include <QJsonDocument>

#include "stand_in_pages.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

#include "stand_in_path.h"

namespace {

const QString kStamp = QStringLiteral("2024-01-01T00:00:00Z");

QString decoded(const QByteArray &segment)
{
    return QUrl::fromPercentEncoding(segment);
}

} // namespace

void StandInReleases::addRoutes(StandInGitHubRoutes &routes)
{
    using Access = StandInAccount::Access;
    routes.api.add("GET", "/repos/{}/{}/releases/tags/{}",
                   m_account.repositoryRoute(Access::Read, this, &StandInReleases::getByTag));
    routes.api.add("POST", "/repos/{}/{}/releases",
                   m_account.repositoryRoute(Access::Write, this, &StandInReleases::create));
    routes.api.add("GET", "/repos/{}/{}/releases/{}/assets",
                   m_account.repositoryRoute(Access::Read, this, &StandInReleases::listAssets));
    routes.api.add("DELETE", "/repos/{}/{}/releases/assets/{}",
                   m_account.repositoryRoute(Access::Write, this, &StandInReleases::deleteAsset));
    routes.uploads.add("POST", "/repos/{}/{}/releases/{}/assets",
                       m_account.repositoryRoute(Access::Write, this, &StandInReleases::uploadAsset));
    routes.links.add("GET", "/{}/{}/releases/download/{}/{}", this, &StandInReleases::download);
    // Anyone may read a public repository's asset: a page in a browser does, without a token.
    routes.api.add("GET", "/repos/{}/{}/releases/assets/{}", this, &StandInReleases::getAsset);
    routes.objects.add("GET", "/{}/{}/{}", this, &StandInReleases::serveObject);
}

std::optional<QByteArray> StandInReleases::storedAsset(const QString &owner, const QString &repo,
                                                       const QString &name) const
{
    for (const Release &release : m_releases.value(StandInAccount::repositoryKey(owner, repo))) {
        for (const Asset &asset : release.assets) {
            if (asset.name == name)
                return asset.bytes;
        }
    }
    return std::nullopt;
}

std::optional<QString> StandInReleases::assetLabel(const QString &owner, const QString &repo,
                                                   const QString &name) const
{
    for (const Release &release : m_releases.value(StandInAccount::repositoryKey(owner, repo))) {
        for (const Asset &asset : release.assets) {
            if (asset.name == name)
                return asset.label;
        }
    }
    return std::nullopt;
}

QString StandInReleases::assetNameFor(const QString &requested)
{
    QString name;
    for (const QChar c : requested) {
        const bool plain = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                           c == u'-' || c == u'_' || c == u'.' || c == u'+';
        name += plain ? c : u'.';
    }
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    while (name.endsWith(u'.'))
        name.chop(1);
    return name;
}

StandInReleases::Release *StandInReleases::releaseOf(const QString &repositoryKey, const QString &tag)
{
    QList<Release> &list = m_releases[repositoryKey];
    for (Release &release : list) {
        if (release.tag == tag)
            return &release;
    }
    return nullptr;
}

StandInAnswer StandInReleases::getByTag(const RepositoryCall &call)
{
    const Release *release = releaseOf(call.key, decoded(call.captures.at(0)));
    if (!release)
        return StandInAccount::notFound();
    return StandInAnswer::json(200, releaseJson(*release, call.fault));
}

StandInAnswer StandInReleases::create(const RepositoryCall &call)
{
    const StandInAccount::Repository &repository = call.repository;
    QJsonObject input;
    if (auto refused = StandInAccount::readJsonBody(call.request, &input))
        return *refused;
    const QString tag = input.value(u"tag_name").toString();
    if (tag.isEmpty()) {
        return StandInAccount::validationFailed(
            QJsonObject{{"resource", "Release"}, {"code", "missing_field"}, {"field", "tag_name"}});
    }
    // A tag needs a commit to point at.
    if (repository.looks.empty)
        return StandInAccount::error(422, QStringLiteral("Repository is empty."));
    if (releaseOf(call.key, tag)) {
        return StandInAccount::validationFailed(
            QJsonObject{{"resource", "Release"}, {"code", "already_exists"}, {"field", "tag_name"}});
    }
    Release release;
    release.id = ++m_nextId;
    release.owner = repository.owner;
    release.repo = repository.name;
    release.tag = tag;
    release.name = input.value(u"name").toString(tag);
    release.body = input.value(u"body").toString();
    release.draft = input.value(u"draft").toBool(false);
    release.prerelease = input.value(u"prerelease").toBool(false);
    m_releases[call.key].append(release);
    m_releaseOrder << repository.owner + u'/' + repository.name + u'/' + tag;
    return StandInAnswer::json(201, releaseJson(release, call.fault));
}

StandInAnswer StandInReleases::uploadAsset(const RepositoryCall &call)
{
    const StandInRequest &request = call.request;
    Release *release = nullptr;
    for (Release &candidate : m_releases[call.key]) {
        if (QByteArray::number(candidate.id) == call.captures.at(0))
            release = &candidate;
    }
    if (!release)
        return StandInAccount::notFound();

    const QUrlQuery query(QString::fromUtf8(request.query));
    const QString requested = query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded);
    const QString name = assetNameFor(requested);
    if (name.isEmpty()) {
        return StandInAccount::validationFailed(
            QJsonObject{{"resource", "ReleaseAsset"}, {"code", "missing_field"}, {"field", "name"}});
    }
    const QByteArray contentType = request.header("content-type").value_or(QByteArray());
    if (contentType.isEmpty())
        return StandInAccount::error(422, QStringLiteral("Content-Type header is required"));
    if (request.bodySize > m_assetLimit) {
        return StandInAccount::validationFailed(QJsonObject{
            {"resource", "ReleaseAsset"},
            {"code", "custom"},
            {"field", "size"},
            {"message",
             QStringLiteral("Asset is too large: size must be at most %1 bytes").arg(m_assetLimit)}});
    }
    for (const Asset &asset : release->assets) {
        if (asset.name == name) {
            return StandInAccount::validationFailed(
                QJsonObject{{"resource", "ReleaseAsset"}, {"code", "already_exists"}, {"field", "name"}});
        }
    }
    Asset asset;
    asset.id = ++m_nextId;
    asset.name = name;
    asset.label = query.queryItemValue(QStringLiteral("label"), QUrl::FullyDecoded);
    asset.contentType = contentType;
    asset.bytes = request.body;
    release->assets.append(asset);
    m_assetOrder << release->owner + u'/' + release->repo + u'/' + release->tag + u'/' + name;
    return StandInAnswer::json(201, assetJson(*release, asset));
}

StandInAnswer StandInReleases::listAssets(const RepositoryCall &call)
{
    const Release *release = nullptr;
    for (const Release &candidate : m_releases[call.key]) {
        if (QByteArray::number(candidate.id) == call.captures.at(0))
            release = &candidate;
    }
    if (!release)
        return StandInAccount::notFound();

    // GitHub's pagination: 30 a page unless asked, at most 100, pages counted from 1, and a Link
    // header naming the other pages when there is more than one.
    const QUrlQuery query(QString::fromUtf8(call.request.query));
    bool ok = false;
    int perPage = query.queryItemValue(QStringLiteral("per_page")).toInt(&ok);
    perPage = ok ? qBound(1, perPage, 100) : 30;
    int page = query.queryItemValue(QStringLiteral("page")).toInt(&ok);
    page = ok ? qMax(1, page) : 1;
    const qsizetype count = release->assets.size();
    const int lastPage = int(qMax<qsizetype>(1, (count + perPage - 1) / perPage));

    QJsonArray assets;
    for (qsizetype i = qsizetype(page - 1) * perPage; i < count && i < qsizetype(page) * perPage; ++i)
        assets.append(assetJson(*release, release->assets.at(i)));
    StandInAnswer answer = StandInAnswer::json(200, assets);
    if (lastPage > 1) {
        const QString base = m_account.origin().toString() + QString::fromLatin1(call.request.path) +
                             QStringLiteral("?per_page=%1&page=").arg(perPage);
        QStringList links;
        if (page < lastPage) {
            links << QStringLiteral("<%1%2>; rel=\"next\"").arg(base).arg(page + 1)
                  << QStringLiteral("<%1%2>; rel=\"last\"").arg(base).arg(lastPage);
        }
        if (page > 1) {
            links << QStringLiteral("<%1%2>; rel=\"prev\"").arg(base).arg(page - 1)
                  << QStringLiteral("<%1%2>; rel=\"first\"").arg(base).arg(1);
        }
        answer.headers.append({"Link", links.join(QStringLiteral(", ")).toUtf8()});
    }
    return answer;
}

StandInAnswer StandInReleases::download(const StandInRequest &, const QByteArrayList &captures,
                                        const std::optional<StandInFault> &) const
{
    const StandInAnswer notFound{404, "Not Found", "text/plain; charset=utf-8"};
    const StandInAccount::Repository *repository =
        m_account.repositoryOf(decoded(captures.at(0)), decoded(captures.at(1)));
    // A private repository's assets need a sign-in that a link does not carry.
    if (!repository || repository->looks.isPrivate)
        return notFound;
    for (const Release &release :
         m_releases.value(StandInAccount::repositoryKey(repository->owner, repository->name))) {
        if (release.tag != decoded(captures.at(2)))
            continue;
        for (const Asset &asset : release.assets) {
            if (asset.name == decoded(captures.at(3)))
                return StandInAnswer{200, asset.bytes, "application/octet-stream"};
        }
    }
    return notFound;
}

const StandInReleases::Asset *StandInReleases::assetById(const QString &repositoryKey, qint64 id,
                                                         const Release **release) const
{
    for (const Release &candidate : m_releases.value(repositoryKey)) {
        for (const Asset &asset : candidate.assets) {
            if (asset.id == id) {
                if (release)
                    *release = &candidate;
                return &asset;
            }
        }
    }
    return nullptr;
}

bool StandInReleases::replaceAssetBytes(const QString &owner, const QString &repo, const QString &name,
                                        const QByteArray &bytes)
{
    for (Release &release : m_releases[StandInAccount::repositoryKey(owner, repo)]) {
        for (Asset &asset : release.assets) {
            if (asset.name == name) {
                asset.bytes = bytes;
                return true;
            }
        }
    }
    return false;
}

StandInAnswer StandInReleases::getAsset(const StandInRequest &request, const QByteArrayList &captures,
                                        const std::optional<StandInFault> &fault) const
{
    QList<QPair<QByteArray, QByteArray>> headers = StandInPages::crossOriginHeaders();
    StandInAnswer notFound = StandInAccount::notFound();
    notFound.headers += headers;
    const StandInAccount::Repository *repository =
        m_account.repositoryOf(decoded(captures.at(0)), decoded(captures.at(1)));
    const bool signedIn = request.header("authorization").has_value();
    if (signedIn) {
        // A request with a token is checked as every other.
        const StandInAnswer checked =
            m_account.repositoryRoute(StandInAccount::Access::Read, [](const RepositoryCall &) {
                return StandInAnswer(200);
            })(request, captures, fault);
        if (checked.status != 200) {
            StandInAnswer refused = checked;
            refused.headers += headers;
            return refused;
        }
    }
    if (!repository || (repository->looks.isPrivate && !signedIn))
        return notFound;
    const Release *release = nullptr;
    const Asset *asset = assetById(StandInAccount::repositoryKey(repository->owner, repository->name),
                                   captures.at(2).toLongLong(), &release);
    if (!asset)
        return notFound;
    if (request.header("accept").value_or(QByteArray()).trimmed() != "application/octet-stream")
        return StandInAnswer(200, QJsonDocument(assetJson(*release, *asset)).toJson(QJsonDocument::Compact),
                             "application/json; charset=utf-8", headers);
    if (!m_assetDownloadsRedirect)
        return StandInAnswer(200, asset->bytes, "application/octet-stream", headers);
    // A short-lived signed address where the bytes are kept, as GitHub's storage hands out.
    const QByteArray signature =
        QCryptographicHash::hash(asset->name.toUtf8() + QByteArray::number(asset->id),
                                 QCryptographicHash::Sha256)
            .toHex()
            .left(24);
    headers.append(qMakePair(QByteArray("Location"), m_objectsOrigin.toString().toUtf8() +
                                                         "/release-assets/" + QByteArray::number(asset->id) +
                                                         '/' + signature));
    return StandInAnswer(302, {}, {}, headers);
}

StandInAnswer StandInReleases::serveObject(const StandInRequest &, const QByteArrayList &captures,
                                           const std::optional<StandInFault> &) const
{
    const QList<QPair<QByteArray, QByteArray>> headers{{"Access-Control-Allow-Origin", "*"}};
    const StandInAnswer notFound{404, "Not Found", "text/plain; charset=utf-8", headers};
    if (captures.at(0) != "release-assets")
        return notFound;
    for (auto repository = m_releases.cbegin(); repository != m_releases.cend(); ++repository) {
        if (const Asset *asset = assetById(repository.key(), captures.at(1).toLongLong(), nullptr)) {
            const QByteArray signature =
                QCryptographicHash::hash(asset->name.toUtf8() + QByteArray::number(asset->id),
                                         QCryptographicHash::Sha256)
                    .toHex()
                    .left(24);
            if (signature != captures.at(2))
                return notFound;
            return StandInAnswer(200, asset->bytes, "application/octet-stream", headers);
        }
    }
    return notFound;
}

StandInAnswer StandInReleases::deleteAsset(const RepositoryCall &call)
{
    for (Release &release : m_releases[call.key]) {
        for (qsizetype i = 0; i < release.assets.size(); ++i) {
            if (QByteArray::number(release.assets.at(i).id) != call.captures.at(0))
                continue;
            m_assetOrder.removeOne(release.owner + u'/' + release.repo + u'/' + release.tag + u'/' +
                                   release.assets.at(i).name);
            release.assets.removeAt(i);
            return StandInAnswer{204};
        }
    }
    return StandInAccount::notFound();
}

QJsonObject StandInReleases::releaseJson(const Release &release,
                                         const std::optional<StandInFault> &fault) const
{
    const QString api = m_account.apiUrlOf(release.owner, release.repo);
    const QString id = QString::number(release.id);
    const QUrl uploads = fault && !fault->uploadOrigin.isEmpty() ? fault->uploadOrigin : m_uploadsOrigin;
    QJsonArray assets;
    for (const Asset &asset : release.assets)
        assets.append(assetJson(release, asset));
    const QString html = m_account.origin().toString() + u'/' + release.owner + u'/' + release.repo;
    return QJsonObject{
        {"url", api + QStringLiteral("/releases/") + id},
        {"html_url", html + QStringLiteral("/releases/tag/") + release.tag},
        {"assets_url", api + QStringLiteral("/releases/") + id + QStringLiteral("/assets")},
        {"upload_url", uploads.toString() + QStringLiteral("/repos/") +
                           QString::fromLatin1(StandInPath::encode({release.owner, release.repo})) +
                           QStringLiteral("/releases/") + id + QStringLiteral("/assets{?name,label}")},
        {"tarball_url", api + QStringLiteral("/tarball/") + release.tag},
        {"zipball_url", api + QStringLiteral("/zipball/") + release.tag},
        {"id", release.id},
        {"node_id", QStringLiteral("RE_%1").arg(release.id)},
        {"tag_name", release.tag},
        {"target_commitish", "main"},
        {"name", release.name},
        {"body", release.body},
        {"draft", release.draft},
        {"prerelease", release.prerelease},
        {"created_at", kStamp},
        {"published_at", kStamp},
        {"author", QJsonObject{{"login", release.owner}}},
        {"assets", assets},
    };
}

QJsonObject StandInReleases::assetJson(const Release &release, const Asset &asset) const
{
    const QString api = m_account.apiUrlOf(release.owner, release.repo);
    return QJsonObject{
        {"url", api + QStringLiteral("/releases/assets/%1").arg(asset.id)},
        {"browser_download_url",
         m_account.origin().toString() + u'/' +
             QString::fromLatin1(StandInPath::encode({release.owner, release.repo, QStringLiteral("releases"),
                                                      QStringLiteral("download"), release.tag, asset.name}))},
        {"id", asset.id},
        {"node_id", QStringLiteral("RA_%1").arg(asset.id)},
        {"name", asset.name},
        {"label", asset.label.isEmpty() ? QJsonValue() : QJsonValue(asset.label)},
        {"state", "uploaded"},
        {"content_type", QString::fromLatin1(asset.contentType)},
        {"size", asset.bytes.size()},
        {"download_count", 0},
        {"created_at", kStamp},
        {"updated_at", kStamp},
        {"uploader", QJsonObject{{"login", release.owner}}},
    };
}
