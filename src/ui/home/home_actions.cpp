// SPDX-License-Identifier: MIT
#include "ui/home/home_actions.h"

#include <exception>

#include "platform/clipboard.h"
#include "providers/guarded_run.h"
#include "services/locator.h"
#include "services/preferences_service.h"
#include "services/toast_service.h"

HomeActions::HomeActions(QObject *parent)
    : QObject(parent), m_toastService(locator().get<ToastService>()),
      m_preferencesService(locator().get<PreferencesService>())
{
}

// An exception must not unwind through the QML engine: each entry point hands its failure to the
// same top-level handler that logs the failures of share runs.
void HomeActions::start(ToastOverlayItem *toastLayer)
{
    try {
        startGuarded(m_preferencesService.init());
        m_toastService.init(toastLayer);
    } catch (...) {
        handleUncaughtError(std::current_exception());
    }
}

void HomeActions::copyLink(const QString &link, const QString &icon)
{
    try {
        platform::copyToClipboard(link);
        m_toastService.showToast(icon);
    } catch (...) {
        handleUncaughtError(std::current_exception());
    }
}

void HomeActions::showFailure(const QString &reason, const QString &icon)
{
    try {
        m_toastService.showFailureToast(icon, reason);
    } catch (...) {
        handleUncaughtError(std::current_exception());
    }
}

void HomeActions::showCancelled(const QString &icon)
{
    try {
        m_toastService.showCancelledToast(icon);
    } catch (...) {
        handleUncaughtError(std::current_exception());
    }
}
