// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class ToastOverlay;

//! Shows the short confirmations over the home screen: the copy toast, and the notice of a failed
//! share. At most one toast is on screen; a new one replaces it at once.
class ToastService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToastService)

public:
    ToastService();

    //! Binds the service to the home screen's toast layer; `context` must be a ToastOverlay
    //! (ArgumentError otherwise). Later toasts appear in that layer.
    void init(QObject *context);

    //! Shows "Link copied to clipboard." with `icon`, removing any toast on screen first. Does not
    //! wait for the toast to end. NotInitializedError before init (or once the layer is gone).
    void showToast(const QString &icon);

    //! Shows "Sharing failed: " and `reason` on one line with `icon`, the same way as showToast.
    void showFailureToast(const QString &icon, const QString &reason);

    //! Shows "Sharing cancelled." with `icon`, the same way as showToast.
    void showCancelledToast(const QString &icon);

private:
    void show(const QString &icon, const QString &text);

    //! The layer's object, watched so that a layer torn down with its view is never called.
    QPointer<QObject> m_context;
    ToastOverlay *m_toastOverlay = nullptr;
};
