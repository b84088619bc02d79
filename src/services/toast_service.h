// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class ToastOverlay;

//! Shows the short confirmations over the page on screen: the copy toast, the notice of a failed
//! share, and other short notices. At most one toast is on screen; a new one replaces it at once.
class ToastService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToastService)

public:
    ToastService();

    //! Binds the service to a page's toast layer; `context` must be a ToastOverlay (ArgumentError
    //! otherwise). Later toasts appear in the layer bound last that is visible (each page has its
    //! own), or in the one bound last when none is; a layer that is gone is forgotten.
    void init(QObject *context);

    //! Shows "Link copied to clipboard." with `icon` for 2 s, removing any toast on screen first.
    //! Does not wait for the toast to end. NotInitializedError before init (or once the layer is
    //! gone).
    void showToast(const QString &icon);

    //! Shows "Sharing failed: " and `reason` with `icon` the same way as showToast, but for 6 s:
    //! a reason takes longer to read than a confirmation.
    void showFailureToast(const QString &icon, const QString &reason);

    //! Shows `text` on one line with `icon`, the same way as showToast.
    void showMessage(const QString &icon, const QString &text);

    //! Shows "Sharing cancelled." with `icon`, the same way as showToast.
    void showCancelledToast(const QString &icon);

private:
    void show(const QString &icon, const QString &text, std::chrono::milliseconds shownFor);

    //! The layers bound, oldest first, watched so that a layer torn down with its view is never called.
    QList<QPointer<QObject>> m_layers;
};
