// SPDX-License-Identifier: MIT
#include "services/sealed_page.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/network_errors.h"
#include "services/github_api.h"
#include "services/github_errors.h"
#include "services/web_link.h"

const QString SealedPage::branch = QStringLiteral("gh-pages");
const QString SealedPage::folder = QStringLiteral("s");

namespace {

QByteArray resource(const QString &name)
{
    QFile file(QStringLiteral(":/sealed_page/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the sealed page's files are missing from the program");
    return file.readAll();
}

QString escaped(const QString &text)
{
    return text.toHtmlEscaped();
}

QJsonObject objectOf(const GithubReply &reply)
{
    const QJsonDocument document = QJsonDocument::fromJson(reply.body);
    if (!document.isObject()) {
        throw ReplyError(
            QStringLiteral("GitHub's reply about the page for sealed shares could not be read (%1)")
                .arg(reply.status),
            reply.status);
    }
    return document.object();
}

QString shaIn(const QJsonObject &object, const GithubReply &reply)
{
    const QString sha = object.value(QLatin1String("sha")).toString();
    const bool hex = sha.size() >= 40 && std::all_of(sha.cbegin(), sha.cend(), [](QChar c) {
                         return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
                     });
    if (!hex) {
        throw ReplyError(
            QStringLiteral("GitHub's reply about the page for sealed shares names no commit (%1)")
                .arg(reply.status),
            reply.status);
    }
    return sha;
}

GithubRequest request(const GithubApi *api, const char *method, const QStringList &segments,
                      const QJsonObject &body = {})
{
    GithubRequest request;
    request.method = QByteArray(method);
    request.url = api->repositoryUrl(segments);
    request.headers = GithubApi::recommendedHeaders();
    if (request.method != "GET") {
        request.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        request.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    }
    return request;
}

QStringList segmentsOf(const QString &path)
{
    return path.split(u'/');
}

} // namespace

QString SealedPage::connectSources(const QUrl &apiBase)
{
    const QString origin =
        apiBase.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
            .toString(QUrl::FullyEncoded);
    if (apiBase.host().compare(u"api.github.com", Qt::CaseInsensitive) == 0)
        return origin +
               QStringLiteral(
                   " https://objects.githubusercontent.com https://release-assets.githubusercontent.com");
    return origin + u' ' + apiBase.scheme() + QStringLiteral("://") + apiBase.host() + QStringLiteral(":*");
}

QList<SealedPage::File> SealedPage::files(const QUrl &apiBase, const QString &owner, const QString &repo)
{
    QString index = QString::fromUtf8(resource(QStringLiteral("index.html")));
    index.replace(QLatin1String("{{API}}"), escaped(apiBase.toString(QUrl::FullyEncoded)))
        .replace(QLatin1String("{{OWNER}}"), escaped(owner))
        .replace(QLatin1String("{{REPO}}"), escaped(repo))
        .replace(QLatin1String("{{CONNECT}}"), escaped(connectSources(apiBase)))
        .replace(QLatin1String("{{VERSION}}"), escaped(QStringLiteral(VELMO_VERSION)));
    QList<File> files{{folder + QStringLiteral("/index.html"), index.toUtf8()}};
    for (const QString &name : {QStringLiteral("sealed-page.js"), QStringLiteral("sealed-format.js"),
                                QStringLiteral("sealed-save.js"), QStringLiteral("sealed-page.css")})
        files.append({folder + u'/' + name, resource(name)});
    return files;
}

QString SealedPage::fingerprint(const QList<File> &files)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const File &file : files) {
        hash.addData(file.path.toUtf8() + '\0');
        hash.addData(QByteArray::number(file.bytes.size()) + '\0');
        hash.addData(file.bytes);
    }
    return QString::fromLatin1(hash.result().toHex().left(16));
}

QString SealedPage::commitMessage(const QString &fingerprint)
{
    return QStringLiteral(u"\U0001F512 Velmo's page for sealed shares (%1)").arg(fingerprint);
}

QString SealedPage::pagesOffWords(const QString &repository)
{
    return QStringLiteral(
               "Sealed shares are opened by a page on GitHub Pages, which is off for %1 and which "
               "this token may not turn on. On GitHub, open the repository's Settings, then Pages, "
               "and deploy from the branch gh-pages, folder / (root); or give the token \"Pages: "
               "Read and write\".")
        .arg(repository);
}

QCoro::Task<QUrl> SealedPage::publish(const GithubApi *api, TransferControl *control)
{
    const GithubErrors::Context context = api->context(GithubErrors::Route::Repository);
    const QList<File> pageFiles = files(api->baseUrl(), api->owner(), api->repo());
    const QString message = commitMessage(fingerprint(pageFiles));

    // The branch's newest commit: this page's already, or the one the page's commit goes on top of.
    std::optional<QString> head;
    std::optional<QString> headTree;
    bool current = false;
    const GithubReply ref = co_await api->send(
        request(api, "GET", segmentsOf(QStringLiteral("git/ref/heads/") + branch)), control);
    if (ref.status == 200) {
        head = shaIn(objectOf(ref).value(QLatin1String("object")).toObject(), ref);
        const GithubReply commit = co_await api->send(
            request(api, "GET", segmentsOf(QStringLiteral("git/commits/") + *head)), control);
        if (commit.status != 200)
            GithubErrors::raise(commit, context);
        const QJsonObject object = objectOf(commit);
        current = object.value(QLatin1String("message")).toString().trimmed() == message;
        headTree = shaIn(object.value(QLatin1String("tree")).toObject(), commit);
    } else if (ref.status != 404) {
        GithubErrors::raise(ref, context);
    }

    if (!current) {
        // One tree and one commit hold every file of the page, so a visitor never meets half of
        // one; the branch's other files (a site of the person's own) stay as they are.
        QJsonArray entries;
        for (const File &file : pageFiles) {
            entries.append(QJsonObject{{QStringLiteral("path"), file.path},
                                       {QStringLiteral("mode"), QStringLiteral("100644")},
                                       {QStringLiteral("type"), QStringLiteral("blob")},
                                       {QStringLiteral("content"), QString::fromUtf8(file.bytes)}});
        }
        QJsonObject treeBody{{QStringLiteral("tree"), entries}};
        if (headTree)
            treeBody.insert(QStringLiteral("base_tree"), *headTree);
        const GithubReply tree = co_await api->send(
            request(api, "POST", segmentsOf(QStringLiteral("git/trees")), treeBody), control);
        if (tree.status != 201)
            GithubErrors::raise(tree, context);
        QJsonArray parents;
        if (head)
            parents.append(*head);
        QJsonObject commitBody;
        commitBody.insert(QStringLiteral("message"), message);
        commitBody.insert(QStringLiteral("tree"), shaIn(objectOf(tree), tree));
        commitBody.insert(QStringLiteral("parents"), parents);
        const GithubReply commit = co_await api->send(
            request(api, "POST", segmentsOf(QStringLiteral("git/commits")), commitBody), control);
        if (commit.status != 201)
            GithubErrors::raise(commit, context);
        QJsonObject refBody;
        refBody.insert(QStringLiteral("sha"), shaIn(objectOf(commit), commit));
        GithubRequest move;
        if (head) {
            refBody.insert(QStringLiteral("force"), false);
            move = request(api, "PATCH", segmentsOf(QStringLiteral("git/refs/heads/") + branch), refBody);
        } else {
            refBody.insert(QStringLiteral("ref"), QStringLiteral("refs/heads/") + branch);
            move = request(api, "POST", segmentsOf(QStringLiteral("git/refs")), refBody);
        }
        const GithubReply moved = co_await api->send(std::move(move), control);
        if (!moved.succeeded())
            GithubErrors::raise(moved, context);
    }

    // Pages: on for the branch already, or turned on now.
    GithubReply pages = co_await api->send(request(api, "GET", segmentsOf(QStringLiteral("pages"))), control);
    if (pages.status == 404) {
        QJsonObject source;
        source.insert(QStringLiteral("branch"), branch);
        source.insert(QStringLiteral("path"), QStringLiteral("/"));
        QJsonObject pagesBody;
        pagesBody.insert(QStringLiteral("source"), source);
        pages =
            co_await api->send(request(api, "POST", segmentsOf(QStringLiteral("pages")), pagesBody), control);
        if (pages.status == 401)
            GithubErrors::raise(pages, context);
        if (pages.status != 201)
            throw ReplyError(pagesOffWords(api->repository()), pages.status);
    } else if (pages.status != 200) {
        GithubErrors::raise(pages, context);
    }
    const QJsonObject site = objectOf(pages);
    const QJsonObject source = site.value(QLatin1String("source")).toObject();
    const QString servedBranch = source.value(QLatin1String("branch")).toString();
    const QString servedPath = source.value(QLatin1String("path")).toString();
    if (site.value(QLatin1String("build_type")).toString() == u"workflow" || servedBranch != branch ||
        (servedPath != u"/" && !servedPath.isEmpty())) {
        throw ReplyError(
            QStringLiteral("GitHub Pages of %1 publishes %2, not the branch gh-pages that holds the "
                           "page for sealed shares: in the repository's Settings, then Pages, deploy "
                           "from the branch gh-pages, folder / (root).")
                .arg(api->repository(),
                     servedBranch.isEmpty() ? QStringLiteral("through a workflow") : servedBranch),
            pages.status);
    }
    QString address = site.value(QLatin1String("html_url")).toString();
    if (!address.endsWith(u'/'))
        address += u'/';
    address += folder + u'/';
    if (!WebLink::isLink(address, WebLink::schemesFor(api->baseUrl()))) {
        throw ReplyError(QStringLiteral("GitHub's reply about the Pages site of %1 gave no web address")
                             .arg(api->repository()),
                         pages.status);
    }
    co_return QUrl(address);
}
