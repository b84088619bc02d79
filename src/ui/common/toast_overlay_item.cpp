// SPDX-License-Identifier: MIT
#include "ui/common/toast_overlay_item.h"

ToastOverlayItem::ToastOverlayItem(QQuickItem *parent) : QQuickItem(parent) {}

void ToastOverlayItem::removeToast()
{
    if (!m_showing)
        return;
    setShowing(false);
    emit toastRemoved();
}

void ToastOverlayItem::showToast(const QString &icon, const QString &text, std::chrono::milliseconds shownFor)
{
    m_icon = icon;
    m_text = text;
    m_shownFor = int(shownFor.count());
    emit toastChanged();
    setShowing(true);
    emit toastStarted();
}

void ToastOverlayItem::finishToast()
{
    setShowing(false);
}

void ToastOverlayItem::setShowing(bool showing)
{
    if (m_showing == showing)
        return;
    m_showing = showing;
    emit showingChanged();
}
