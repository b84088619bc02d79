// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QLocale>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "services/history_entry.h"

class ExpiryService;
class HistoryService;

//! The history page's rows: every share kept, newest first, each with its date and size written in
//! the person's locale and the time it has left by the clock shares expire by; deletes them from
//! GitHub, keeping a row whose delete failed with the reason. The search narrows them in
//! HistorySearchModel.
class HistoryListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(HistoryListModel)
    //! The locale dates and sizes are written in, by name ("de_DE"); the system's when empty.
    Q_PROPERTY(QString localeName READ localeName WRITE setLocaleName NOTIFY localeNameChanged)
    //! Shares kept, whatever the search.
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role
    {
        KeyRole = Qt::UserRole + 1,
        NameRole,
        //! Files shared beside the first.
        MoreFilesRole,
        DateRole,
        SizeRole,
        LinkRole,
        RepositoryRole,
        //! True for a release asset, false for a committed file.
        IsAssetRole,
        RemovingRole,
        //! Why the last delete failed, by hand or as the share expired; empty when none did.
        ProblemRole,
        //! A sealed share, and whether the history keeps its whole link (its key with it).
        SealedRole,
        LinkKeptRole,
        //! "expires in 3 h", "expired"; empty for a share kept until it is deleted by hand.
        TimeLeftRole,
        //! The share's lifetime is over: its link is not handed out any more.
        ExpiredRole,
        //! Velmo deleted the share from GitHub as it expired; the history keeps it.
        DeletedRole,
    };
    Q_ENUM(Role)

    explicit HistoryListModel(QObject *parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex &parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex &index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] QString localeName() const { return m_localeName; }
    void setLocaleName(const QString &name);
    [[nodiscard]] int count() const { return int(m_rows.size()); }

    //! Deletes the share kept under `key` from GitHub and the history; its row stays, marked as
    //! removing, until GitHub has answered. A failure is logged and kept on the row as its problem.
    Q_INVOKABLE void remove(const QString &key);

signals:
    void localeNameChanged();
    void countChanged();

private:
    struct Row
    {
        HistoryEntry entry;
        QString key;
        //! The first file's name, or the first folder's as "FOLDER/ (123 files)".
        QString name;
        QString date;
        QString size;
        bool removing = false;
        QString problem;
        QString timeLeft;
        bool expired = false;
    };

    [[nodiscard]] Row rowOf(const HistoryEntry &entry) const;
    void rebuild();
    void onInserted(qsizetype at);
    void onRemoved(qsizetype at);
    void onChanged(qsizetype at);
    void removeFailed(const QString &key, const QString &reason);
    //! Writes each row's time left anew by the clock.
    void onTimePassed();
    //! The row's time left and whether it has expired, by the clock now.
    void updateTimeLeft(Row &row) const;
    //! The row of the share under `key`; -1 when none is.
    [[nodiscard]] int indexOf(const QString &key) const;

    HistoryService &m_history;
    ExpiryService &m_expiry;
    QLocale m_locale;
    QString m_localeName;
    //! Every share kept, in the history's order.
    QList<Row> m_rows;
};
