// SPDX-License-Identifier: MIT
#include "services/toast_service.h"

#include "platform/errors.h"
#include "platform/toast_overlay.h"
#include "services/logger.h"

ToastService::ToastService() = default;

void ToastService::init(QObject *context)
{
    auto *overlay = qobject_cast<ToastOverlay *>(context);
    if (!overlay)
        throw ArgumentError(QStringLiteral("The toast service needs the screen's toast layer"));
    m_context = context;
    m_toastOverlay = overlay;
}

void ToastService::showToast(const QString &icon)
{
    show(icon, QStringLiteral("Link copied to clipboard."));
}

void ToastService::showFailureToast(const QString &icon, const QString &reason)
{
    // A reason can span lines (a server's message); the toast has room for one. Whatever the
    // reason quotes, a secret of the settings is never put on screen.
    const QString oneLine = Logger::redacted(reason).simplified();
    show(icon, QStringLiteral("Sharing failed: ") + oneLine);
}

void ToastService::showCancelledToast(const QString &icon)
{
    show(icon, QStringLiteral("Sharing cancelled."));
}

void ToastService::show(const QString &icon, const QString &text)
{
    if (!m_context || !m_toastOverlay)
        throw NotInitializedError(
            QStringLiteral("The toast service was used before it was bound to the screen"));
    m_toastOverlay->removeToast();
    m_toastOverlay->showToast(icon, text);
}
