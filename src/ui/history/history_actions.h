// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "ui/common/toast_overlay_item.h"

class ToastService;

//! What the history page asks of the services: binds the toast service to the page's toast layer
//! and copies a share's link with the copy toast. Whatever fails here goes to the top-level
//! handler, never into QML.
class HistoryActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(HistoryActions)

public:
    explicit HistoryActions(QObject *parent = nullptr);

    //! Toasts appear in `toastLayer` while the page shows.
    Q_INVOKABLE void bindToasts(ToastOverlayItem *toastLayer);

    //! Puts `link` on the clipboard and confirms with the copy toast and `icon`.
    Q_INVOKABLE void copyLink(const QString &link, const QString &icon);

private:
    ToastService &m_toastService;
};
