// SPDX-License-Identifier: MIT
#include "ui/history/history_list_model.h"

#include <QPointer>

#include "providers/guarded_run.h"
#include "services/expiry_service.h"
#include "services/history_service.h"
#include "services/locator.h"
#include "services/logger.h"
#include "services/share_lifetime.h"

HistoryListModel::HistoryListModel(QObject *parent)
    : QAbstractListModel(parent), m_history(locator().get<HistoryService>()),
      m_expiry(locator().get<ExpiryService>()), m_locale(QLocale::system())
{
    connect(&m_history, &HistoryService::inserted, this, &HistoryListModel::onInserted);
    connect(&m_history, &HistoryService::removed, this, &HistoryListModel::onRemoved);
    connect(&m_history, &HistoryService::changed, this, &HistoryListModel::onChanged);
    connect(&m_expiry, &ExpiryService::timePassed, this, &HistoryListModel::onTimePassed);
    connect(&m_expiry, &ExpiryService::problemChanged, this, [this](const QString &key) {
        const int at = indexOf(key);
        if (at >= 0)
            emit dataChanged(index(at), index(at), {ProblemRole});
    });
    rebuild();
}

int HistoryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant HistoryListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    const UploadedShare &share = row.entry.share;
    switch (role) {
    case KeyRole:
        return row.key;
    case Qt::DisplayRole:
    case NameRole:
        return row.name;
    case MoreFilesRole:
        return row.entry.fileCount - 1;
    case DateRole:
        return row.date;
    case SizeRole:
        return row.size;
    case LinkRole:
        return share.link;
    case RepositoryRole:
        return share.owner + u'/' + share.repo;
    case IsAssetRole:
        return share.storage == UploadedShare::Storage::ReleaseAsset;
    case RemovingRole:
        return row.removing;
    case ProblemRole: {
        if (!row.problem.isEmpty())
            return row.problem;
        const QString expiry = m_expiry.problem(row.key);
        return expiry.isEmpty() ? QString() : QStringLiteral("could not be deleted: ") + expiry;
    }
    case TimeLeftRole:
        return row.timeLeft;
    case ExpiredRole:
        return row.expired;
    case DeletedRole:
        return row.entry.deletedAt.has_value();
    case SealedRole:
        return share.sealed;
    case LinkKeptRole:
        return !share.sealed || share.link.contains(u'#');
    default:
        return {};
    }
}

QHash<int, QByteArray> HistoryListModel::roleNames() const
{
    return {
        {KeyRole, "key"},
        {NameRole, "name"},
        {MoreFilesRole, "moreFiles"},
        {DateRole, "date"},
        {SizeRole, "size"},
        {LinkRole, "link"},
        {RepositoryRole, "repository"},
        {IsAssetRole, "isAsset"},
        {RemovingRole, "removing"},
        {ProblemRole, "problem"},
        {SealedRole, "sealed"},
        {LinkKeptRole, "linkKept"},
        {TimeLeftRole, "timeLeft"},
        {ExpiredRole, "expired"},
        {DeletedRole, "deleted"},
    };
}

void HistoryListModel::setLocaleName(const QString &name)
{
    if (m_localeName == name)
        return;
    m_localeName = name;
    m_locale = name.isEmpty() ? QLocale::system() : QLocale(name);
    rebuild();
    emit localeNameChanged();
}

HistoryListModel::Row HistoryListModel::rowOf(const HistoryEntry &entry) const
{
    Row row;
    row.entry = entry;
    row.key = entry.key();
    row.date = m_locale.toString(entry.sharedAt.toLocalTime(), QLocale::ShortFormat);
    row.size = m_locale.formattedDataSize(entry.share.size, 1, QLocale::DataSizeIecFormat);
    row.name = entry.firstFileName;
    if (entry.folderFiles >= 0) {
        row.name += entry.folderFiles == 1
                        ? QStringLiteral("/ (1 file)")
                        : QStringLiteral("/ (%1 files)").arg(m_locale.toString(entry.folderFiles));
    }
    updateTimeLeft(row);
    return row;
}

void HistoryListModel::updateTimeLeft(Row &row) const
{
    const HistoryEntry &entry = row.entry;
    row.expired = false;
    row.timeLeft.clear();
    if (entry.deletedAt) {
        row.expired = true;
        row.timeLeft = ShareLifetime::timeLeft(std::chrono::seconds(0));
    } else if (entry.expiresAt) {
        const std::chrono::seconds left(m_expiry.now().secsTo(*entry.expiresAt));
        row.expired = left <= std::chrono::seconds(0);
        row.timeLeft = ShareLifetime::timeLeft(left);
    }
}

void HistoryListModel::onTimePassed()
{
    for (int at = 0; at < int(m_rows.size()); ++at) {
        Row &row = m_rows[at];
        const QString before = row.timeLeft;
        const bool wasExpired = row.expired;
        updateTimeLeft(row);
        if (row.timeLeft != before || row.expired != wasExpired)
            emit dataChanged(index(at), index(at), {TimeLeftRole, ExpiredRole});
    }
}

void HistoryListModel::onChanged(qsizetype at)
{
    Row &row = m_rows[at];
    row.entry = m_history.entries().at(at);
    updateTimeLeft(row);
    emit dataChanged(index(int(at)), index(int(at)),
                     {TimeLeftRole, ExpiredRole, DeletedRole, LinkRole, LinkKeptRole});
}

void HistoryListModel::rebuild()
{
    beginResetModel();
    QHash<QString, Row> kept;
    for (const Row &row : std::as_const(m_rows))
        kept.insert(row.key, row);
    m_rows.clear();
    for (const HistoryEntry &entry : m_history.entries()) {
        Row row = rowOf(entry);
        const auto old = kept.constFind(row.key);
        if (old != kept.constEnd()) {
            row.removing = old->removing;
            row.problem = old->problem;
        }
        m_rows << std::move(row);
    }
    endResetModel();
    emit countChanged();
}

void HistoryListModel::onInserted(qsizetype at)
{
    beginInsertRows({}, int(at), int(at));
    m_rows.insert(at, rowOf(m_history.entries().at(at)));
    endInsertRows();
    emit countChanged();
}

void HistoryListModel::onRemoved(qsizetype at)
{
    beginRemoveRows({}, int(at), int(at));
    m_rows.removeAt(at);
    endRemoveRows();
    emit countChanged();
}

int HistoryListModel::indexOf(const QString &key) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).key == key)
            return int(i);
    }
    return -1;
}

void HistoryListModel::remove(const QString &key)
{
    const int at = indexOf(key);
    if (at < 0 || m_rows.at(at).removing)
        return;
    Row &target = m_rows[at];
    target.removing = true;
    target.problem.clear();
    emit dataChanged(index(at), index(at), {RemovingRole, ProblemRole});

    const QPointer<HistoryListModel> self(this);
    startGuarded(m_history.remove(key), [self, key](const QString &reason) {
        if (self)
            self->removeFailed(key, reason);
    });
}

void HistoryListModel::removeFailed(const QString &key, const QString &reason)
{
    const int at = indexOf(key);
    if (at < 0)
        return;
    Row &row = m_rows[at];
    row.removing = false;
    row.problem = Logger::redacted(reason).simplified();
    emit dataChanged(index(at), index(at), {RemovingRole, ProblemRole});
}
