// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "ui/common/toast_overlay_item.h"

class PreferencesService;
class ToastService;

//! What the home screen asks of the services: starts the preference store and binds the toast
//! service to the screen's toast layer, copies the link with its toast, shows a failure toast.
//! Whatever fails here goes to the top-level handler, never into QML.
class HomeActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(HomeActions)

public:
    explicit HomeActions(QObject *parent = nullptr);

    //! The screen's start-up: starts the preference store's init without waiting for it and binds
    //! the toast service to `toastLayer`.
    Q_INVOKABLE void start(ToastOverlayItem *toastLayer);

    //! Puts `link` on the clipboard and confirms with the toast and `icon`. An empty link is refused
    //! ("Please enter a string"): nothing is copied and no toast is shown.
    Q_INVOKABLE void copyLink(const QString &link, const QString &icon);

    //! Tells the user that a share failed, with `reason`, through the same toast.
    Q_INVOKABLE void showFailure(const QString &reason, const QString &icon);

    //! Tells the user that the share was cancelled, through the same toast.
    Q_INVOKABLE void showCancelled(const QString &icon);

private:
    ToastService &m_toastService;
    PreferencesService &m_preferencesService;
};
