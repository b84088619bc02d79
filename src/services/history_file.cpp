// SPDX-License-Identifier: MIT
#include "services/history_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

#include "errors/errors.h"
#include "platform/owner_only_save.h"
#include "services/web_link.h"

namespace {

using Json = nlohmann::ordered_json;

constexpr int kVersion = 1;

std::string text(const QString &value)
{
    return value.toStdString();
}

[[noreturn]] void damaged(const QString &why)
{
    throw FileSystemError(QStringLiteral("it is not a history: %1").arg(why));
}

QString textOf(const Json &object, const char *key, bool mayBeEmpty = false)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        damaged(QStringLiteral("\"%1\" is missing or not a text").arg(QLatin1String(key)));
    QString value = QString::fromStdString(it->get<std::string>());
    if (value.isEmpty() && !mayBeEmpty)
        damaged(QStringLiteral("\"%1\" is empty").arg(QLatin1String(key)));
    return value;
}

qint64 numberOf(const Json &object, const char *key, qint64 least)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer() || it->get<qint64>() < least)
        damaged(
            QStringLiteral("\"%1\" is missing or not a number from %2").arg(QLatin1String(key)).arg(least));
    return it->get<qint64>();
}

Json encodeEntry(const HistoryEntry &entry)
{
    const UploadedShare &share = entry.share;
    Json object = {
        {"sharedAt", text(entry.sharedAt.toUTC().toString(Qt::ISODateWithMs))},
        {"firstFile", text(entry.firstFileName)},
        {"files", entry.fileCount},
        {"archive", text(entry.archiveName)},
        {"size", share.size},
        {"link", text(share.link)},
        {"downloadUrl", text(share.downloadUrl)},
        {"repository", text(share.owner + u'/' + share.repo)},
        {"private", share.privateRepository},
    };
    if (share.sealed)
        object["sealed"] = true;
    if (share.storage == UploadedShare::Storage::ReleaseAsset) {
        object["storage"] = "releaseAsset";
        object["assetId"] = share.assetId;
        object["assetName"] = text(share.assetName);
        object["releaseId"] = share.releaseId;
    } else {
        object["storage"] = "contents";
        object["path"] = text(share.path);
        object["sha"] = text(share.blobSha);
    }
    return object;
}

HistoryEntry decodeEntry(const Json &object)
{
    if (!object.is_object())
        damaged(QStringLiteral("a share is not an object"));
    HistoryEntry entry;
    entry.sharedAt = QDateTime::fromString(textOf(object, "sharedAt"), Qt::ISODateWithMs);
    if (!entry.sharedAt.isValid())
        damaged(QStringLiteral("\"sharedAt\" is not a date"));
    entry.firstFileName = textOf(object, "firstFile");
    entry.fileCount = int(std::min<qint64>(numberOf(object, "files", 1), 1 << 30));
    entry.archiveName = textOf(object, "archive");

    UploadedShare &share = entry.share;
    share.size = numberOf(object, "size", 0);
    // A share whose shortener gave nothing has the download address as its link; never none.
    share.link = textOf(object, "link");
    share.downloadUrl = textOf(object, "downloadUrl");
    // The file is outside text too: only a link is shown and copied as one. It was judged against
    // the services' addresses when it was had, so http is one here.
    if (!WebLink::isLink(share.downloadUrl, WebLink::Schemes::HttpOrHttps))
        damaged(QStringLiteral("\"downloadUrl\" is not a web address"));
    if (!WebLink::isLink(share.link, WebLink::Schemes::HttpOrHttps))
        share.link = share.downloadUrl;
    // Kept as it is even when it is not OWNER/NAME by GitHub's rules: a delete of it is refused
    // then, with the reason on its row, and the other shares are not lost with it.
    const QString repository = textOf(object, "repository");
    const qsizetype slash = repository.indexOf(u'/');
    share.owner = slash < 0 ? QString() : repository.left(slash);
    share.repo = repository.mid(slash + 1);
    const auto isPrivate = object.find("private");
    share.privateRepository = isPrivate != object.end() && isPrivate->is_boolean() && isPrivate->get<bool>();
    const auto sealed = object.find("sealed");
    share.sealed = sealed != object.end() && sealed->is_boolean() && sealed->get<bool>();

    const QString storage = textOf(object, "storage");
    if (storage == u"contents") {
        share.storage = UploadedShare::Storage::Contents;
        share.path = textOf(object, "path");
        // Both are only what a delete names; a share kept without them must not cost the others.
        share.blobSha = textOf(object, "sha", true);
    } else if (storage == u"releaseAsset") {
        share.storage = UploadedShare::Storage::ReleaseAsset;
        // 0 when it is not a number GitHub gives: its delete is refused (ShareDeletion).
        const auto assetId = object.find("assetId");
        share.assetId = assetId != object.end() && assetId->is_number_integer() && assetId->get<qint64>() > 0
                            ? assetId->get<qint64>()
                            : 0;
        share.assetName = textOf(object, "assetName", true);
        share.releaseId = numberOf(object, "releaseId", 0);
    } else {
        damaged(QStringLiteral("\"storage\" is neither contents nor releaseAsset"));
    }
    return entry;
}

} // namespace

HistoryFile::HistoryFile(QString path) : m_path(std::move(path)) {}

QByteArray HistoryFile::encode(const QList<HistoryEntry> &entries)
{
    Json shares = Json::array();
    for (const HistoryEntry &entry : entries)
        shares.push_back(encodeEntry(entry));
    const Json document = {{"version", kVersion}, {"shares", std::move(shares)}};
    const std::string bytes = document.dump(1, '\t', /*ensure_ascii*/ false);
    return QByteArray(bytes.data(), qsizetype(bytes.size())) + '\n';
}

QList<HistoryEntry> HistoryFile::decode(const QByteArray &bytes)
{
    const Json document = Json::parse(bytes.cbegin(), bytes.cend(), nullptr, /*allow_exceptions*/ false);
    if (document.is_discarded())
        damaged(QStringLiteral("it is not JSON"));
    if (!document.is_object())
        damaged(QStringLiteral("it is not a JSON object"));
    const auto version = document.find("version");
    if (version == document.end() || !version->is_number_integer() || version->get<qint64>() != kVersion)
        damaged(QStringLiteral("its version is not %1").arg(kVersion));
    const auto shares = document.find("shares");
    if (shares == document.end() || !shares->is_array())
        damaged(QStringLiteral("\"shares\" is not a list"));
    QList<HistoryEntry> entries;
    entries.reserve(qsizetype(shares->size()));
    for (const Json &share : *shares)
        entries << decodeEntry(share);
    return entries;
}

HistoryFile::Loaded HistoryFile::load(const QDateTime &now) const
{
    Loaded loaded;
    QFile file(m_path);
    if (!file.exists())
        return loaded;
    try {
        if (!file.open(QIODevice::ReadOnly))
            throw FileSystemError(QStringLiteral("it cannot be read: %1").arg(file.errorString()));
        if (file.size() > sizeLimit)
            damaged(QStringLiteral("it is larger than %1 MiB").arg(sizeLimit >> 20));
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw FileSystemError(QStringLiteral("it cannot be read: %1").arg(file.errorString()));
        loaded.entries = decode(bytes);
        return loaded;
    } catch (const FileSystemError &problem) {
        loaded.problem = problem.message();
    }
    file.close();

    const QFileInfo info(m_path);
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target;
    for (int attempt = 1;; ++attempt) {
        const QString suffix = attempt == 1 ? QString() : QStringLiteral("-%1").arg(attempt);
        target = info.dir().filePath(info.completeBaseName() + QStringLiteral(".damaged-") + stamp + suffix +
                                     u'.' + info.suffix());
        if (!QFileInfo::exists(target))
            break;
    }
    if (!QFile::rename(m_path, target)) {
        throw FileSystemError(QStringLiteral("The share history %1 cannot be read (%2) nor moved aside")
                                  .arg(m_path, loaded.problem));
    }
    loaded.entries.clear();
    loaded.setAsideAs = target;
    return loaded;
}

void HistoryFile::save(const QList<HistoryEntry> &entries) const
{
    platform::saveOwnerOnly(m_path, encode(entries), QStringLiteral("share history"));
}
