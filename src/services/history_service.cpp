// SPDX-License-Identifier: MIT
#include "services/history_service.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "errors/errors.h"
#include "services/github_service.h"
#include "services/locator.h"
#include "services/logger.h"
#include "services/toast_service.h"

#include <algorithm>

namespace {

//! What a toast says first when a finished share could not be kept: the link itself is had.
const QString kNotKept = QStringLiteral("The link works, but the share could not be kept in the history");

} // namespace

HistoryService::HistoryService(QString path, Clock clock)
    : m_file(std::move(path)), m_clock(std::move(clock)), m_toastService(locator().get<ToastService>())
{
    m_writer.setMaxThreadCount(1);
}

HistoryService::~HistoryService()
{
    waitForSaved();
}

void HistoryService::waitForSaved()
{
    m_writer.waitForDone();
}

QString HistoryService::defaultPath()
{
    return QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
                                    QStringLiteral("/history.json"));
}

const QList<HistoryEntry> &HistoryService::entries()
{
    loadOnce();
    return m_entries;
}

std::optional<HistoryEntry> HistoryService::entry(const QString &key)
{
    for (const HistoryEntry &entry : entries()) {
        if (entry.key() == key)
            return entry;
    }
    return std::nullopt;
}

void HistoryService::loadOnce()
{
    if (m_loaded)
        return;
    m_loaded = true;
    HistoryFile::Loaded loaded;
    try {
        loaded = m_file.load(m_clock());
    } catch (const FileSystemError &failure) {
        // Writing would destroy what could not be read: this run keeps its shares in memory.
        m_readOnly = true;
        logger().error(QStringLiteral("Share history unavailable"), failure.message(), failure.stackTrace());
        return;
    }
    m_entries = std::move(loaded.entries);
    if (m_entries.size() > capacity)
        m_entries.resize(capacity);
    if (loaded.setAsideAs.isEmpty())
        return;
    const QString notice = QStringLiteral("The share history could not be read; a new one was begun and "
                                          "the old one kept as %1.")
                               .arg(QFileInfo(loaded.setAsideAs).fileName());
    logger().error(QStringLiteral("Share history set aside"),
                   QStringLiteral("%1 (%2): %3").arg(m_file.path(), loaded.problem, loaded.setAsideAs));
    try {
        m_toastService.showMessage(QStringLiteral("error"), notice);
    } catch (const NotInitializedError &) {
        logger().debug(QStringLiteral("No screen to show: ") + notice);
    }
}

void HistoryService::save(const QString &failure)
{
    if (m_readOnly)
        return;
    // The file is synced to disk as it is replaced, which can take longer than a frame: the UI
    // thread hands over its changes and goes on. Each write makes them in the file as it is then,
    // so another Velmo's shares written meanwhile stay.
    const quint64 generation = ++m_latestSave;
    m_writer.start([this, generation, failure, changes = m_changes] {
        if (generation != m_latestSave.load())
            return;
        QList<HistoryEntry> added;
        QSet<QString> removed;
        for (const Change &change : changes) {
            if (change.number <= m_written)
                continue;
            if (change.added)
                added.prepend(*change.added);
            else
                removed.insert(change.removed);
        }
        const quint64 upTo = changes.isEmpty() ? m_written : changes.last().number;
        try {
            HistoryFile::Loaded setAside;
            const QList<HistoryEntry> merged = m_file.saveMerged(added, removed, m_clock(), &setAside);
            m_written = upTo;
            QMetaObject::invokeMethod(this, [this, upTo, merged, setAside] {
                if (!setAside.setAsideAs.isEmpty())
                    logger().error(QStringLiteral("Share history set aside"),
                                   QStringLiteral("%1 (%2): %3")
                                       .arg(m_file.path(), setAside.problem, setAside.setAsideAs));
                takeSaved(upTo, merged);
            });
        } catch (const FileSystemError &problem) {
            QMetaObject::invokeMethod(this, [this, failure, reason = problem.reason(),
                                             message = problem.message(), trace = problem.stackTrace()] {
                tell(QStringLiteral("Share history not saved"), failure + QStringLiteral(": ") + reason,
                     message, trace);
            });
        }
    });
}

void HistoryService::tell(const QString &logged, QString text, const QString &details, const QString &trace)
{
    logger().error(logged, details, trace);
    if (!text.endsWith(u'.'))
        text += u'.';
    try {
        m_toastService.showMessage(QStringLiteral("error"), text);
    } catch (const NotInitializedError &) {
        logger().debug(QStringLiteral("No screen to show: ") + text);
    }
}

void HistoryService::takeSaved(quint64 upTo, const QList<HistoryEntry> &merged)
{
    m_changes.removeIf([upTo](const Change &change) { return change.number <= upTo; });
    // What this process changed since is not in `merged` yet, and stays as it is.
    QSet<QString> addedSince;
    QSet<QString> removedSince;
    for (const Change &change : std::as_const(m_changes)) {
        if (change.added)
            addedSince.insert(change.added->key());
        else
            removedSince.insert(change.removed);
    }
    QSet<QString> mergedKeys;
    for (const HistoryEntry &entry : merged)
        mergedKeys.insert(entry.key());
    // What another process took away (or pushed past the capacity) leaves this list too.
    QSet<QString> listed;
    for (qsizetype row = m_entries.size() - 1; row >= 0; --row) {
        const QString key = m_entries.at(row).key();
        if (!mergedKeys.contains(key) && !addedSince.contains(key)) {
            m_entries.removeAt(row);
            emit removed(row);
        } else {
            listed.insert(key);
        }
    }
    // What another process kept joins it where its time puts it.
    for (const HistoryEntry &other : merged) {
        const QString key = other.key();
        if (listed.contains(key) || removedSince.contains(key))
            continue;
        const auto at =
            std::find_if(m_entries.cbegin(), m_entries.cend(),
                         [&other](const HistoryEntry &kept) { return kept.sharedAt < other.sharedAt; });
        const qsizetype row = at - m_entries.cbegin();
        m_entries.insert(row, other);
        emit inserted(row);
    }
    while (m_entries.size() > capacity) {
        m_entries.removeLast();
        emit removed(m_entries.size());
    }
}

void HistoryService::record(HistoryEntry entry)
{
    loadOnce();
    if (const std::optional<QString> why = HistoryFile::whyNotKept(entry)) {
        tell(QStringLiteral("Share not kept in the history"), kNotKept + QStringLiteral(": ") + *why,
             QStringLiteral("%1: %2").arg(entry.firstFileName, *why), QString());
        return;
    }
    m_changes << Change{++m_lastChange, entry, QString()};
    m_entries.prepend(std::move(entry));
    emit inserted(0);
    while (m_entries.size() > capacity) {
        m_entries.removeLast();
        emit removed(m_entries.size());
    }
    save(kNotKept);
}

void HistoryService::keepLink(const QString &key, const QString &link)
{
    loadOnce();
    for (qsizetype row = 0; row < m_entries.size(); ++row) {
        if (m_entries.at(row).key() != key)
            continue;
        m_entries[row].share.link = link;
        // Written as a share kept anew: the merge then takes this process's word over the file's.
        m_changes << Change{++m_lastChange, m_entries.at(row), QString()};
        emit changed(row);
        save(QStringLiteral("The whole link could not be kept in the history"));
        return;
    }
}

void HistoryService::drop(const QString &key)
{
    for (qsizetype row = 0; row < m_entries.size(); ++row) {
        if (m_entries.at(row).key() != key)
            continue;
        m_changes << Change{++m_lastChange, std::nullopt, key};
        m_entries.removeAt(row);
        emit removed(row);
        save(QStringLiteral("The share was taken back, but the history could not be written"));
        return;
    }
}

void HistoryService::markDeleted(const QString &key, const QDateTime &at)
{
    loadOnce();
    for (qsizetype row = 0; row < m_entries.size(); ++row) {
        if (m_entries.at(row).key() != key)
            continue;
        m_entries[row].deletedAt = at.toUTC();
        // Written as a share kept anew: the merge then takes this process's word over the file's.
        m_changes << Change{++m_lastChange, m_entries.at(row), QString()};
        emit changed(row);
        save(QStringLiteral("The share was deleted as it expired, but the history could not be written"));
        return;
    }
}

QCoro::Task<void> HistoryService::remove(QString key)
{
    const std::optional<HistoryEntry> found = entry(key);
    if (!found)
        co_return;
    if (found->deletedAt) {
        drop(key);
        co_return;
    }
    // The service in force now: settings saved since the share carry the token it is deleted with.
    co_await locator().get<GithubService>().deleteShare(found->share);
    drop(key);
}
