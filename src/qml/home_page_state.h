// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

class PreferencesService;
class ToastService;

//! The home screen's link to the services: takes the toast and preference services from the
//! registry when the screen is made, runs the screen's start-up, copies the link and tells of a
//! failed share. Whatever fails here goes to the top-level handler, never into QML.
// Not final: QML's element wrapper derives from every creatable type.
class HomePageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(HomePageState)

public:
    explicit HomePageState(QObject *parent = nullptr);

    //! The screen's start-up: starts the preference store's init without waiting for it and binds
    //! the toast service to `toastLayer`.
    Q_INVOKABLE void start(QObject *toastLayer);

    //! Puts `link` on the clipboard and confirms with the toast and `icon`. An empty link is refused
    //! ("Please enter a string"): nothing is copied and no toast is shown.
    Q_INVOKABLE void copyLink(const QString &link, const QString &icon);

    //! Tells the user that a share failed, with `reason`, through the same toast.
    Q_INVOKABLE void showFailure(const QString &reason, const QString &icon);

private:
    ToastService &m_toastService;
    PreferencesService &m_preferencesService;
};
