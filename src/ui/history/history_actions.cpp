// SPDX-License-Identifier: MIT
#include "ui/history/history_actions.h"

#include "platform/clipboard.h"
#include "providers/guarded_run.h"
#include "services/locator.h"
#include "services/toast_service.h"

HistoryActions::HistoryActions(QObject *parent)
    : QObject(parent), m_toastService(locator().get<ToastService>())
{
}

void HistoryActions::bindToasts(ToastOverlayItem *toastLayer)
{
    runGuarded([&] { m_toastService.init(toastLayer); });
}

void HistoryActions::copyLink(const QString &link, const QString &icon)
{
    runGuarded([&] {
        platform::copyToClipboard(link);
        m_toastService.showToast(icon);
    });
}
