// SPDX-License-Identifier: MIT
#include "services/expiry_manifest.h"

#include <algorithm>
#include <functional>

#include <QCoroSignal>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>

#include "platform/network_errors.h"
#include "services/github_api.h"
#include "services/github_errors.h"

namespace {

//! One manifest write at a time in this process: GitHub refuses contents writes to one branch that
//! overlap, and each write starts from the manifest the one before left.
class ManifestTurns final : public QObject
{
    Q_OBJECT

public:
    bool busy = false;

signals:
    void released();
};

ManifestTurns &turns()
{
    static ManifestTurns instance;
    return instance;
}

//! Holds the turn until it goes out of scope.
struct Turn
{
    Turn() = default;
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;
    ~Turn()
    {
        turns().busy = false;
        emit turns().released();
    }
};

QCoro::Task<void> waitForTurn()
{
    while (turns().busy)
        co_await qCoro(&turns(), &ManifestTurns::released);
    turns().busy = true;
}

QStringList segments()
{
    QStringList list{QStringLiteral("contents")};
    list << ExpiryManifest::path.split(u'/');
    return list;
}

struct Read
{
    QJsonArray files;
    //! Empty when there is no manifest yet.
    QString sha;
};

QCoro::Task<Read> readManifest(const GithubApi *api, QString owner, QString repo)
{
    const GithubErrors::Context context{GithubErrors::Route::Repository, owner + u'/' + repo};
    GithubRequest get;
    get.url = api->repositoryUrl(owner, repo, segments());
    get.headers = GithubApi::recommendedHeaders();
    const GithubReply reply = co_await api->send(std::move(get));
    if (reply.status == 404)
        co_return Read{};
    if (reply.status != 200)
        GithubErrors::raise(reply, context);
    const QJsonObject file = QJsonDocument::fromJson(reply.body).object();
    const QByteArray bytes =
        QByteArray::fromBase64(file.value(QLatin1String("content")).toString().toLatin1());
    const QJsonObject manifest = QJsonDocument::fromJson(bytes).object();
    const int found = manifest.value(QLatin1String("version")).toInt(0);
    if (found != ExpiryManifest::version) {
        throw ReplyError(QStringLiteral("%1 in %2 is not a manifest this Velmo can write (version %3).")
                             .arg(ExpiryManifest::path, context.repository)
                             .arg(found),
                         reply.status);
    }
    co_return Read{manifest.value(QLatin1String("files")).toArray(),
                   file.value(QLatin1String("sha")).toString()};
}

//! Applies `change` to the manifest's files and writes the result, reading the manifest again when
//! it changed meanwhile. `change` says whether there is anything to write.
QCoro::Task<void> update(const GithubApi *api, QString owner, QString repo, QString date,
                         std::function<bool(QJsonArray &)> change)
{
    co_await waitForTurn();
    const Turn turn;
    const GithubErrors::Context context{GithubErrors::Route::Repository, owner + u'/' + repo};
    for (int attempt = 1;; ++attempt) {
        Read read = co_await readManifest(api, owner, repo);
        if (!change(read.files))
            co_return;
        QJsonObject body{
            {QStringLiteral("message"), ExpiryManifest::commitMessage(date)},
            {QStringLiteral("content"), QString::fromLatin1(ExpiryManifest::bytesOf(read.files).toBase64())}};
        if (!read.sha.isEmpty())
            body.insert(QStringLiteral("sha"), read.sha);
        GithubRequest put;
        put.method = "PUT";
        put.url = api->repositoryUrl(owner, repo, segments());
        put.headers = GithubApi::recommendedHeaders();
        put.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        put.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
        const GithubReply reply = co_await api->send(std::move(put));
        if (reply.succeeded())
            co_return;
        // 409: another sha than the one read; 422: made meanwhile by someone who did not say "sha".
        const bool changedMeanwhile = reply.status == 409 || (reply.status == 422 && read.sha.isEmpty());
        if (!changedMeanwhile || attempt == 3)
            GithubErrors::raise(reply, context);
    }
}

} // namespace

const QString ExpiryManifest::path = QStringLiteral(".velmo/expiry.json");

QString ExpiryManifest::timeText(const QDateTime &time)
{
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + u'Z';
}

QByteArray ExpiryManifest::bytesOf(QJsonArray files)
{
    QList<QJsonValue> sorted(files.begin(), files.end());
    std::stable_sort(sorted.begin(), sorted.end(), [](const QJsonValue &a, const QJsonValue &b) {
        return a.toObject().value(QLatin1String("path")).toString() <
               b.toObject().value(QLatin1String("path")).toString();
    });
    QJsonArray ordered;
    for (const QJsonValue &value : sorted)
        ordered.append(value);
    const QJsonObject manifest{{QStringLiteral("version"), version}, {QStringLiteral("files"), ordered}};
    return QJsonDocument(manifest).toJson(QJsonDocument::Compact) + '\n';
}

QString ExpiryManifest::commitMessage(const QString &date)
{
    return QStringLiteral(u"\u23F3 -> 'expiry.json' | ") + date +
           QStringLiteral("\n\nThe committed shares that expire, and when: Velmo's workflow deletes them "
                          "on time even while Velmo is closed.");
}

QCoro::Task<void> ExpiryManifest::add(const GithubApi *api, QString owner, QString repo, QString filePath,
                                      QDateTime expiresAt, QString date)
{
    const QJsonObject entry{{QStringLiteral("path"), filePath},
                            {QStringLiteral("expiresAt"), timeText(expiresAt)}};
    // Named before the co_await: g++ 12 destroys a temporary made in its expression twice.
    std::function<bool(QJsonArray &)> change = [entry, filePath](QJsonArray &files) {
        for (qsizetype i = files.size() - 1; i >= 0; --i) {
            if (files.at(i).toObject().value(QLatin1String("path")).toString() == filePath)
                files.removeAt(i);
        }
        files.append(entry);
        return true;
    };
    co_await update(api, std::move(owner), std::move(repo), std::move(date), std::move(change));
}

QCoro::Task<void> ExpiryManifest::remove(const GithubApi *api, QString owner, QString repo, QString filePath,
                                         QString date)
{
    std::function<bool(QJsonArray &)> change = [filePath](QJsonArray &files) {
        bool removed = false;
        for (qsizetype i = files.size() - 1; i >= 0; --i) {
            if (files.at(i).toObject().value(QLatin1String("path")).toString() == filePath) {
                files.removeAt(i);
                removed = true;
            }
        }
        return removed;
    };
    co_await update(api, std::move(owner), std::move(repo), std::move(date), std::move(change));
}

#include "expiry_manifest.moc"
