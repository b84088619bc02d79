// SPDX-License-Identifier: MIT
#include "services/history_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <nlohmann/json.hpp>

#include "errors/errors.h"
#include "platform/owner_only_save.h"
#include "services/web_link.h"

#include <algorithm>
#include <cstring>
#include <vector>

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

//! A text of an entry as the file holds it, the longest the file keeps, and what a person calls it.
struct TextField
{
    const char *key;
    QString value;
    qsizetype limit;
    const char *words;
};

std::vector<TextField> textFields(const HistoryEntry &entry)
{
    const UploadedShare &share = entry.share;
    std::vector<TextField> fields{
        {"sharedAt", entry.sharedAt.toUTC().toString(Qt::ISODateWithMs), HistoryFile::maxShortTextLength,
         "date"},
        {"firstFile", entry.firstFileName, HistoryFile::maxNameLength, "file name"},
        {"archive", entry.archiveName, HistoryFile::maxNameLength, "archive name"},
        {"link", share.link, HistoryFile::maxLinkLength, "link"},
        {"downloadUrl", share.downloadUrl, HistoryFile::maxLinkLength, "download address"},
        {"repository", share.owner + u'/' + share.repo, HistoryFile::maxRepositoryLength, "repository"},
    };
    if (share.storage == UploadedShare::Storage::ReleaseAsset) {
        fields.push_back({"assetName", share.assetName, HistoryFile::maxNameLength, "asset name"});
    } else {
        fields.push_back({"path", share.path, HistoryFile::maxNameLength, "path in the repository"});
        fields.push_back({"sha", share.blobSha, HistoryFile::maxShortTextLength, "blob hash"});
    }
    return fields;
}

qsizetype limitOf(const char *key)
{
    static const std::vector<TextField> fields = [] {
        std::vector<TextField> all = textFields(HistoryEntry());
        HistoryEntry asset;
        asset.share.storage = UploadedShare::Storage::ReleaseAsset;
        for (TextField &field : textFields(asset))
            all.push_back(std::move(field));
        return all;
    }();
    for (const TextField &field : fields) {
        if (std::strcmp(field.key, key) == 0)
            return field.limit;
    }
    // A name of a kind ("contents"), never long.
    return HistoryFile::maxShortTextLength;
}

QString textOf(const Json &object, const char *key, bool mayBeEmpty = false)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        damaged(QStringLiteral("\"%1\" is missing or not a text").arg(QLatin1String(key)));
    QString value = QString::fromStdString(it->get<std::string>());
    if (value.isEmpty() && !mayBeEmpty)
        damaged(QStringLiteral("\"%1\" is empty").arg(QLatin1String(key)));
    // The writer never writes more: a file that holds more was not written by it.
    if (const qsizetype limit = limitOf(key); value.size() > limit)
        damaged(QStringLiteral("\"%1\" is longer than %2 characters").arg(QLatin1String(key)).arg(limit));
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

//! "2026-12-31T08:00:00Z": ISO 8601 in UTC, to the second.
std::string timeText(const QDateTime &time)
{
    return text(time.toUTC().toString(Qt::ISODate));
}

//! The time under `key` in UTC; nothing when the share has none.
std::optional<QDateTime> optionalTimeOf(const Json &object, const char *key)
{
    if (!object.contains(key))
        return std::nullopt;
    const QDateTime time = QDateTime::fromString(textOf(object, key), Qt::ISODate);
    if (!time.isValid())
        damaged(QStringLiteral("\"%1\" is not a date").arg(QLatin1String(key)));
    return time.toUTC();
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
    if (entry.folderFiles >= 0)
        object["folderFiles"] = entry.folderFiles;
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
    if (entry.expiresAt)
        object["expiresAt"] = timeText(*entry.expiresAt);
    if (entry.deletedAt)
        object["deletedAt"] = timeText(*entry.deletedAt);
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
    if (object.contains("folderFiles"))
        entry.folderFiles = numberOf(object, "folderFiles", 0);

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
    // Histories written before shares expired hold neither: their shares stay until deleted by hand.
    entry.expiresAt = optionalTimeOf(object, "expiresAt");
    share.expiresAt = entry.expiresAt;
    entry.deletedAt = optionalTimeOf(object, "deletedAt");
    return entry;
}

//! Held while a Velmo process reads the file to replace it, or sets it aside: no other one can then
//! replace it in between and have its shares lost.
class WriteLock final
{
public:
    explicit WriteLock(const QString &historyPath) : m_lock(historyPath + QStringLiteral(".lock"))
    {
        // Longer than any write takes; a lock left by a process that has ended is taken at once.
        m_lock.setStaleLockTime(60000);
        if (m_lock.tryLock(20000))
            return;
        if (m_lock.error() == QLockFile::LockFailedError) {
            qint64 pid = 0;
            QString host;
            QString application;
            m_lock.getLockInfo(&pid, &host, &application);
            throw FileSystemError(
                QStringLiteral("Cannot write the share history %1: another Velmo (process %2) has held it "
                               "for over 20 seconds")
                    .arg(historyPath)
                    .arg(pid),
                QStringLiteral("another Velmo is writing it"));
        }
        // The lock file itself cannot be made (a full disk, a folder that cannot be written to): the
        // write that follows meets the same and says why in the file system's own words.
    }

private:
    QLockFile m_lock;
};

QList<HistoryEntry> readEntries(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        return {};
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(QStringLiteral("it cannot be read: %1").arg(file.errorString()));
    if (file.size() > HistoryFile::sizeLimit)
        damaged(QStringLiteral("it is larger than %1 MiB").arg(HistoryFile::sizeLimit >> 20));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileSystemError(QStringLiteral("it cannot be read: %1").arg(file.errorString()));
    return HistoryFile::decode(bytes);
}

} // namespace

HistoryFile::HistoryFile(QString path) : m_path(std::move(path)) {}

std::optional<QString> HistoryFile::whyNotKept(const HistoryEntry &entry)
{
    for (const TextField &field : textFields(entry)) {
        if (field.value.size() > field.limit) {
            const QLocale english(QLocale::English);
            return QStringLiteral("its %1 is %2 characters long, more than the %3 the history keeps")
                .arg(QLatin1String(field.words), english.toString(field.value.size()),
                     english.toString(field.limit));
        }
    }
    // What the reader would set aside as damaged is never written.
    if (!WebLink::isLink(entry.share.downloadUrl, WebLink::Schemes::HttpOrHttps))
        return QStringLiteral("its download address is not a web address");
    return std::nullopt;
}

QList<HistoryEntry> HistoryFile::merge(const QList<HistoryEntry> &onDisk, const QList<HistoryEntry> &added,
                                       const QSet<QString> &removed, qsizetype capacity)
{
    QSet<QString> addedKeys;
    QList<HistoryEntry> merged;
    for (const HistoryEntry &entry : added) {
        const QString key = entry.key();
        if (!removed.contains(key) && !addedKeys.contains(key)) {
            addedKeys.insert(key);
            merged << entry;
        }
    }
    for (const HistoryEntry &entry : onDisk) {
        const QString key = entry.key();
        if (!removed.contains(key) && !addedKeys.contains(key))
            merged << entry;
    }
    std::stable_sort(merged.begin(), merged.end(),
                     [](const HistoryEntry &a, const HistoryEntry &b) { return a.sharedAt > b.sharedAt; });
    if (merged.size() > capacity)
        merged.resize(capacity);
    return merged;
}

QByteArray HistoryFile::encode(const QList<HistoryEntry> &entries)
{
    Json shares = Json::array();
    for (const HistoryEntry &entry : entries) {
        if (qsizetype(shares.size()) == capacity)
            break;
        if (!whyNotKept(entry))
            shares.push_back(encodeEntry(entry));
    }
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
    // Reading needs no lock: the file is only ever replaced whole. Setting it aside does, as it may
    // be a good one that another Velmo has just put there.
    try {
        Loaded loaded;
        loaded.entries = readEntries(m_path);
        return loaded;
    } catch (const FileSystemError &) {
    }
    const WriteLock lock(m_path);
    return loadUnlocked(now);
}

HistoryFile::Loaded HistoryFile::loadUnlocked(const QDateTime &now) const
{
    Loaded loaded;
    try {
        loaded.entries = readEntries(m_path);
        return loaded;
    } catch (const FileSystemError &problem) {
        loaded.problem = problem.message();
    }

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

QList<HistoryEntry> HistoryFile::saveMerged(const QList<HistoryEntry> &added, const QSet<QString> &removed,
                                            const QDateTime &now, Loaded *setAside) const
{
    // The lock file lies beside the history, so the folder comes first.
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
        throw FileSystemError(QStringLiteral("Cannot make the folder %1 for the share history").arg(folder),
                              QStringLiteral("its folder cannot be made"));
    const WriteLock lock(m_path);
    Loaded loaded = loadUnlocked(now);
    QList<HistoryEntry> merged = merge(loaded.entries, added, removed, capacity);
    save(merged);
    if (setAside) {
        loaded.entries.clear();
        *setAside = std::move(loaded);
    }
    return merged;
}
