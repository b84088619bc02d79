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

void HistoryService::save()
{
    if (m_readOnly)
        return;
    // The file is synced to disk as it is replaced, which can take longer than a frame: the UI
    // thread hands over a copy of the list and goes on.
    const quint64 generation = ++m_latestSave;
    m_writer.start([this, generation, entries = m_entries] {
        if (generation != m_latestSave.load())
            return;
        try {
            m_file.save(entries);
        } catch (const FileSystemError &failure) {
            QMetaObject::invokeMethod(this, [message = failure.message(), trace = failure.stackTrace()] {
                logger().error(QStringLiteral("Share history not saved"), message, trace);
            });
        }
    });
}

void HistoryService::record(HistoryEntry entry)
{
    loadOnce();
    m_entries.prepend(std::move(entry));
    emit inserted(0);
    while (m_entries.size() > capacity) {
        m_entries.removeLast();
        emit removed(m_entries.size());
    }
    save();
}

void HistoryService::drop(const QString &key)
{
    for (qsizetype row = 0; row < m_entries.size(); ++row) {
        if (m_entries.at(row).key() != key)
            continue;
        m_entries.removeAt(row);
        emit removed(row);
        save();
        return;
    }
}

QCoro::Task<void> HistoryService::remove(QString key)
{
    const std::optional<HistoryEntry> found = entry(key);
    if (!found)
        co_return;
    // The service in force now: settings saved since the share carry the token it is deleted with.
    co_await locator().get<GithubService>().deleteShare(found->share);
    drop(key);
}
