// SPDX-License-Identifier: MIT
#include "providers/file_notifier.h"

#include <QPointer>

#include "errors/errors.h"
#include "providers/guarded_run.h"
#include "services/file_service.h"
#include "services/locator.h"
#include "services/logger.h"
#include "services/share_lifetime.h"

namespace {

// A free coroutine with its parameters by value: nothing it holds can dangle while it waits. A
// cancel is the person's own choice, announced but never handed to the error handler.
QCoro::Task<void> notifyWhenFinished(QPointer<FileNotifier> notifier, QCoro::Task<void> run)
{
    try {
        co_await std::move(run);
    } catch (const CancelledError &) {
        logger().debug(QStringLiteral("Sharing cancelled"));
        if (notifier)
            emit notifier->cancelled();
        co_return;
    }
    if (notifier)
        emit notifier->notified();
}

} // namespace

FileNotifier::FileNotifier(QObject *parent) : FileNotifier(locator().get<FileService>(), parent) {}

FileNotifier::FileNotifier(ShareFlow &flow, QObject *parent)
    : QObject(parent), m_flow(flow), m_state(flow.state())
{
}

void FileNotifier::cancel()
{
    m_flow.cancel();
}

void FileNotifier::setSealed(bool sealed)
{
    m_flow.setSealed(sealed);
    if (!sealed)
        return;
    const QPointer<FileNotifier> self(this);
    startGuarded(m_flow.prepareSealed(), [self](const QString &reason) {
        if (self)
            emit self->failed(reason);
    });
}

void FileNotifier::keepSealedLink()
{
    m_flow.keepSealedLink();
}

void FileNotifier::setLifetime(const QString &lifetime)
{
    const QString chosen = ShareLifetime::parse(lifetime) ? lifetime.trimmed().toLower() : QString();
    if (chosen == m_lifetime)
        return;
    m_lifetime = chosen;
    emit lifetimeChanged();
}

void FileNotifier::getLinkFromFilePicker()
{
    chooseLifetime();
    startRun(m_flow.getLinkFromFilePicker());
}

void FileNotifier::getLinkFromDroppedFiles(const QList<QUrl> &items)
{
    chooseLifetime();
    startRun(m_flow.getLinkFromDroppedFiles(items));
}

void FileNotifier::chooseLifetime()
{
    // Each run carries this window's choice: the flow outlives the window.
    m_flow.setLifetime(m_lifetime.isEmpty() ? std::nullopt : ShareLifetime::parse(m_lifetime));
}

void FileNotifier::startRun(QCoro::Task<void> run)
{
    const QPointer<FileNotifier> self(this);
    startGuarded(notifyWhenFinished(self, std::move(run)), [self](const QString &reason) {
        if (self)
            emit self->failed(reason);
    });
}
