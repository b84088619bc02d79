// SPDX-License-Identifier: MIT
#include "services/expiry_service.h"

#include <algorithm>

#include "errors/errors.h"
#include "services/github_service.h"
#include "services/history_service.h"
#include "services/locator.h"
#include "services/logger.h"

namespace {

// The history's words for the time left change by the minute at most.
constexpr qint64 kLookAtLeastEverySecs = 60;

} // namespace

ExpiryService::ExpiryService(std::unique_ptr<ExpiryClock> clock)
    : m_clock(std::move(clock)), m_history(locator().get<HistoryService>())
{
    // A new share may come due before any other.
    connect(&m_history, &HistoryService::inserted, this, [this] {
        if (m_started)
            look();
    });
}

ExpiryService::~ExpiryService() = default;

void ExpiryService::setClock(std::unique_ptr<ExpiryClock> clock)
{
    m_clock = std::move(clock);
    if (m_started)
        look();
}

QDateTime ExpiryService::now() const
{
    return m_clock->now();
}

std::optional<QDateTime> ExpiryService::expiresAt(ShareLifetime::Value lifetime) const
{
    if (!lifetime)
        return std::nullopt;
    QDateTime at = now().toUTC().addSecs(std::chrono::seconds(*lifetime).count());
    // The history and the repository write it to the second.
    at.setTime(QTime(at.time().hour(), at.time().minute(), at.time().second()));
    return at;
}

void ExpiryService::start()
{
    if (m_started) {
        retryNow();
        return;
    }
    m_started = true;
    look();
}

void ExpiryService::retryNow()
{
    const QDateTime now = m_clock->now();
    for (Failure &failure : m_failures)
        failure.retryAt = now;
    if (m_started)
        look();
}

QString ExpiryService::problem(const QString &key) const
{
    return m_failures.value(key).reason;
}

std::chrono::minutes ExpiryService::backoff(int failures)
{
    using std::chrono::minutes;
    static constexpr minutes steps[] = {minutes(1), minutes(5), minutes(15), minutes(60)};
    return steps[std::clamp(failures, 1, int(std::size(steps))) - 1];
}

void ExpiryService::look()
{
    const QDateTime now = m_clock->now();
    std::optional<QDateTime> next;
    const auto wakeBy = [&next](const QDateTime &at) {
        if (!next || at < *next)
            next = at;
    };
    QSet<QString> kept;
    for (const HistoryEntry &entry : m_history.entries()) {
        if (!entry.expiresAt || entry.deletedAt)
            continue;
        const QString key = entry.key();
        kept.insert(key);
        if (*entry.expiresAt > now) {
            wakeBy(std::min(*entry.expiresAt, now.addSecs(kLookAtLeastEverySecs)));
            continue;
        }
        if (m_deleting.contains(key))
            continue;
        const auto failure = m_failures.constFind(key);
        if (failure != m_failures.constEnd() && failure->retryAt > now) {
            wakeBy(failure->retryAt);
            continue;
        }
        startDeletion(key, entry.share);
    }
    // A share deleted by hand, or pushed out of the history, has nothing left to try.
    m_failures.removeIf([&kept](const auto &failure) { return !kept.contains(failure.key()); });
    if (next)
        m_clock->wakeAt(*next, [this] { look(); });
    emit timePassed();
}

void ExpiryService::startDeletion(const QString &key, const UploadedShare &share)
{
    m_deleting.insert(key);
    logger().debug(QStringLiteral("Deleting an expired share"));
    (void)deleteShare(QPointer<ExpiryService>(this), key, share);
}

QCoro::Task<void> ExpiryService::deleteShare(QPointer<ExpiryService> self, QString key, UploadedShare share)
{
    QString reason;
    try {
        // The service in force now: settings saved since the share carry the token it is deleted with.
        co_await locator().get<GithubService>().deleteShare(std::move(share));
    } catch (const std::exception &failure) {
        // Not lost: it is logged, shown on the share's row, and the share is tried again.
        reason = QString::fromUtf8(failure.what());
        logger().error(QStringLiteral("An expired share could not be deleted"), reason,
                       stackTraceOf(std::current_exception()));
    }
    if (self)
        self->deletionEnded(key, reason);
}

void ExpiryService::deletionEnded(const QString &key, const QString &reason)
{
    m_deleting.remove(key);
    const QDateTime now = m_clock->now();
    if (reason.isEmpty()) {
        logger().debug(QStringLiteral("Deleted an expired share"));
        m_history.markDeleted(key, now);
        if (m_failures.remove(key))
            emit problemChanged(key);
    } else {
        Failure &failure = m_failures[key];
        ++failure.failures;
        failure.retryAt = now.addSecs(std::chrono::seconds(backoff(failure.failures)).count());
        failure.reason = Logger::redacted(reason).simplified();
        emit problemChanged(key);
    }
    look();
}
