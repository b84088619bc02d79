// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include "services/expiry_clock.h"
#include "services/share_lifetime.h"
#include "services/uploaded_share.h"

class HistoryService;

//! Deletes each share of the history from GitHub once its lifetime is over: those that came due
//! while Velmo was closed as soon as it starts, the others on time while it runs, each through the
//! delete of the history's own button (GithubService::deleteShare). The history keeps a deleted
//! share, marked as deleted. A deletion that fails is tried again later and later (backoff), and
//! its reason is kept for the history to show.
class ExpiryService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExpiryService)

public:
    //! Expiry on `clock`; nothing is deleted before start().
    explicit ExpiryService(std::unique_ptr<ExpiryClock> clock = ExpiryClock::system());
    ~ExpiryService() override;

    //! Replaces the clock (a test moves one by hand) and looks at the history again by it.
    void setClock(std::unique_ptr<ExpiryClock> clock);

    //! Now, by the clock shares expire by.
    [[nodiscard]] QDateTime now() const;
    //! When a share made now with `lifetime` expires, in UTC to the second; nothing for never.
    [[nodiscard]] std::optional<QDateTime> expiresAt(ShareLifetime::Value lifetime) const;

    //! Deletes what has come due, then keeps watching the history for as long as the service lives.
    //! Once started, the same as retryNow().
    void start();
    //! Tries each failed deletion again at once: settings saved since may let it through.
    void retryNow();

    //! Why the last attempt to delete the share under `key` (HistoryEntry::key) failed; "" when
    //! none has, or it has been deleted since.
    [[nodiscard]] QString problem(const QString &key) const;
    //! Whether the share under `key` is being deleted now.
    [[nodiscard]] bool deleting(const QString &key) const { return m_deleting.contains(key); }

    //! How long a share waits after its `failures`-th failed deletion before the next attempt: 1, 5
    //! and 15 minutes, then an hour, and every hour after that.
    [[nodiscard]] static std::chrono::minutes backoff(int failures);

signals:
    //! The reason of `key`'s last failed deletion has changed (problem()).
    void problemChanged(const QString &key);
    //! The clock has moved on, at least once a minute while a share counts down: the time left of
    //! each is to be told anew.
    void timePassed();

private:
    struct Failure
    {
        int failures = 0;
        QDateTime retryAt;
        QString reason;
    };

    //! Starts the deletion of every share due, and asks the clock to wake for the next one.
    void look();
    void startDeletion(const QString &key, const UploadedShare &share);
    //! A deletion of the share under `key` has ended, with `reason` when it failed.
    void deletionEnded(const QString &key, const QString &reason);

    [[nodiscard]] static QCoro::Task<void> deleteShare(QPointer<ExpiryService> self, QString key,
                                                       UploadedShare share);

    std::unique_ptr<ExpiryClock> m_clock;
    HistoryService &m_history;
    bool m_started = false;
    QSet<QString> m_deleting;
    QHash<QString, Failure> m_failures;
};
