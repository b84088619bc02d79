// SPDX-License-Identifier: MIT
#include "ui/history/history_list_model.h"

#include <algorithm>

#include <QPointer>

#include "providers/guarded_run.h"
#include "services/history_service.h"
#include "services/locator.h"
#include "services/logger.h"

HistoryListModel::HistoryListModel(QObject *parent)
    : QAbstractListModel(parent), m_history(locator().get<HistoryService>()), m_locale(QLocale::system())
{
    connect(&m_history, &HistoryService::inserted, this, &HistoryListModel::onInserted);
    connect(&m_history, &HistoryService::removed, this, &HistoryListModel::onRemoved);
    rebuild();
}

int HistoryListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_visible.size());
}

QVariant HistoryListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(m_visible.at(index.row()));
    const UploadedShare &share = row.entry.share;
    switch (role) {
    case KeyRole:
        return row.key;
    case Qt::DisplayRole:
    case NameRole:
        return row.entry.firstFileName;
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
    case ProblemRole:
        return row.problem;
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
    };
}

void HistoryListModel::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    beginResetModel();
    m_visible.clear();
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (matches(m_rows.at(i)))
            m_visible << i;
    }
    endResetModel();
    emit searchTextChanged();
    emit countChanged();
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
    return row;
}

bool HistoryListModel::matches(const Row &row) const
{
    return row.entry.firstFileName.contains(m_searchText.trimmed(), Qt::CaseInsensitive);
}

void HistoryListModel::rebuild()
{
    beginResetModel();
    QHash<QString, Row> kept;
    for (const Row &row : std::as_const(m_rows))
        kept.insert(row.key, row);
    m_rows.clear();
    m_visible.clear();
    for (const HistoryEntry &entry : m_history.entries()) {
        Row row = rowOf(entry);
        const auto old = kept.constFind(row.key);
        if (old != kept.constEnd()) {
            row.removing = old->removing;
            row.problem = old->problem;
        }
        if (matches(row))
            m_visible << m_rows.size();
        m_rows << std::move(row);
    }
    endResetModel();
    emit countChanged();
}

void HistoryListModel::onInserted(qsizetype at)
{
    Row row = rowOf(m_history.entries().at(at));
    for (qsizetype &index : m_visible) {
        if (index >= at)
            ++index;
    }
    const bool shown = matches(row);
    m_rows.insert(at, std::move(row));
    if (shown) {
        const auto position = std::lower_bound(m_visible.begin(), m_visible.end(), at);
        const int visibleRow = int(position - m_visible.begin());
        beginInsertRows({}, visibleRow, visibleRow);
        m_visible.insert(visibleRow, at);
        endInsertRows();
    }
    emit countChanged();
}

void HistoryListModel::onRemoved(qsizetype at)
{
    const auto position = std::lower_bound(m_visible.begin(), m_visible.end(), at);
    const bool shown = position != m_visible.end() && *position == at;
    const int visibleRow = int(position - m_visible.begin());
    if (shown)
        beginRemoveRows({}, visibleRow, visibleRow);
    m_rows.removeAt(at);
    if (shown)
        m_visible.removeAt(visibleRow);
    for (qsizetype &index : m_visible) {
        if (index > at)
            --index;
    }
    if (shown)
        endRemoveRows();
    emit countChanged();
}

int HistoryListModel::visibleRowOf(const QString &key) const
{
    for (qsizetype i = 0; i < m_visible.size(); ++i) {
        if (m_rows.at(m_visible.at(i)).key == key)
            return int(i);
    }
    return -1;
}

void HistoryListModel::remove(const QString &key)
{
    const auto target =
        std::find_if(m_rows.begin(), m_rows.end(), [&](const Row &row) { return row.key == key; });
    if (target == m_rows.end() || target->removing)
        return;
    target->removing = true;
    target->problem.clear();
    const int shown = visibleRowOf(key);
    if (shown >= 0)
        emit dataChanged(index(shown), index(shown), {RemovingRole, ProblemRole});

    const QPointer<HistoryListModel> self(this);
    startGuarded(m_history.remove(key), [self, key](const QString &reason) {
        if (self)
            self->removeFailed(key, reason);
    });
}

void HistoryListModel::removeFailed(const QString &key, const QString &reason)
{
    for (Row &row : m_rows) {
        if (row.key != key)
            continue;
        row.removing = false;
        row.problem = Logger::redacted(reason).simplified();
        const int shown = visibleRowOf(key);
        if (shown >= 0)
            emit dataChanged(index(shown), index(shown), {RemovingRole, ProblemRole});
        return;
    }
}
