// SPDX-License-Identifier: MIT
#include "ui/history/history_search_model.h"

#include "ui/history/history_list_model.h"

HistorySearchModel::HistorySearchModel(QObject *parent) : QSortFilterProxyModel(parent)
{
    connect(this, &QAbstractItemModel::rowsInserted, this, &HistorySearchModel::countChanged);
    connect(this, &QAbstractItemModel::rowsRemoved, this, &HistorySearchModel::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &HistorySearchModel::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &HistorySearchModel::countChanged);
}

void HistorySearchModel::setSearchText(const QString &text)
{
    if (m_searchText == text)
        return;
    // One reset, not a removal or an insertion per row: the list takes a new search as a new list.
    // The proxy maps its rows anew on its own reset.
    beginResetModel();
    m_searchText = text;
    endResetModel();
    emit searchTextChanged();
}

bool HistorySearchModel::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex row = sourceModel()->index(sourceRow, 0, sourceParent);
    return row.data(HistoryListModel::NameRole)
        .toString()
        .contains(m_searchText.trimmed(), Qt::CaseInsensitive);
}
