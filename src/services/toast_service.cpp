// SPDX-License-Identifier: MIT
#include "services/toast_service.h"

#include "errors/errors.h"
#include "platform/toast_overlay.h"
#include "services/logger.h"

ToastService::ToastService() = default;

void ToastService::init(QObject *context)
{
    auto *overlay = qobject_cast<ToastOverlay *>(context);
    if (!overlay)
        throw ArgumentError(QStringLiteral("The toast service needs the screen's toast layer"));
    m_layers.removeAll(QPointer<QObject>(context));
    m_layers.append(context);
}

void ToastService::showToast(const QString &icon)
{
    show(icon, QStringLiteral("Link copied to clipboard."), std::chrono::seconds(2));
}

void ToastService::showFailureToast(const QString &icon, const QString &reason)
{
    // A reason can span lines (a server's message); the toast lays it out in its own lines, for
    // longer than a confirmation. Whatever the reason quotes, a secret of the settings is never put
    // on screen.
    show(icon, QStringLiteral("Sharing failed: ") + reason, std::chrono::seconds(6));
}

void ToastService::showCancelledToast(const QString &icon)
{
    show(icon, QStringLiteral("Sharing cancelled."), std::chrono::seconds(2));
}

void ToastService::showMessage(const QString &icon, const QString &text)
{
    show(icon, text, std::chrono::seconds(2));
}

void ToastService::show(const QString &icon, const QString &text, std::chrono::milliseconds shownFor)
{
    m_layers.removeAll(QPointer<QObject>());
    if (m_layers.isEmpty())
        throw NotInitializedError(
            QStringLiteral("The toast service was used before it was bound to the screen"));
    QObject *layer = m_layers.constLast();
    for (auto it = m_layers.crbegin(); it != m_layers.crend(); ++it) {
        // An item's "visible" is whether it shows, its page's visibility included.
        const QVariant visible = (*it)->property("visible");
        if (!visible.isValid() || visible.toBool()) {
            layer = *it;
            break;
        }
    }
    ToastOverlay *overlay = qobject_cast<ToastOverlay *>(layer);
    overlay->removeToast();
    overlay->showToast(icon, Logger::redacted(text).simplified(), shownFor);
}
