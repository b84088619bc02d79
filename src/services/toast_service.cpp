// SPDX-License-Identifier: MIT
#include "services/toast_service.h"

#include <algorithm>

#include "errors/errors.h"
#include "services/logger.h"

ToastService::ToastService() = default;

void ToastService::bind(QObject *lifetime, ToastOverlay *overlay)
{
    if (!lifetime || !overlay)
        throw ArgumentError(QStringLiteral("The toast service needs the screen's toast layer"));
    m_layers.removeIf([lifetime](const Layer &layer) { return layer.lifetime == lifetime; });
    m_layers.append({lifetime, overlay});
}

ToastOverlay *ToastService::toastOverlay()
{
    m_layers.removeIf([](const Layer &layer) { return layer.lifetime.isNull(); });
    if (m_layers.isEmpty())
        return nullptr;
    const auto onScreen = std::find_if(m_layers.crbegin(), m_layers.crend(),
                                       [](const Layer &layer) { return layer.overlay->isOnScreen(); });
    return onScreen != m_layers.crend() ? onScreen->overlay : m_layers.constLast().overlay;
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

void ToastService::showNotice(const QString &icon, const QString &text)
{
    show(icon, text, std::chrono::seconds(6));
}

void ToastService::show(const QString &icon, const QString &text, std::chrono::milliseconds shownFor)
{
    ToastOverlay *overlay = toastOverlay();
    if (!overlay)
        throw NotInitializedError(
            QStringLiteral("The toast service was used before it was bound to the screen"));
    overlay->removeToast();
    overlay->showToast(icon, Logger::redacted(text).simplified(), shownFor);
}
