// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

//! What the toast service asks of a page's toast layer: each toast fades in, stays, fades out and
//! is removed on the layer's own timers, placed by the layer over the window's current width.
class ToastOverlay
{
public:
    virtual ~ToastOverlay() = default;

    //! Whether the layer is on screen, its page's visibility included.
    [[nodiscard]] virtual bool isOnScreen() const = 0;
    //! Takes the toast on screen away at once, without a fade, and stops its timers.
    virtual void removeToast() = 0;
    //! Shows a toast with `icon` (a glyph name such as "check" or "error") and `text` until
    //! `shownFor` after it appeared; a click on it takes it away sooner.
    virtual void showToast(const QString &icon, const QString &text, std::chrono::milliseconds shownFor) = 0;
};

//! Shows the short confirmations over the page on screen: the copy toast, the notice of a failed
//! share, and other short notices. At most one toast is on screen; a new one replaces it at once.
class ToastService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ToastService)

public:
    ToastService();

    //! Binds the service to a page's toast layer, a QObject that is a ToastOverlay (ArgumentError
    //! without one). Later toasts appear in the layer bound last that is on screen (each page has
    //! its own), or in the one bound last when none is; a layer that is gone is forgotten.
    template <typename Layer> void init(Layer *context) { bind(context, context); }

    //! The layer toasts appear in now: the one bound last that is on screen, or the one bound last
    //! when none is; null before init (or once every layer bound is gone).
    [[nodiscard]] ToastOverlay *toastOverlay();

    //! Shows "Link copied to clipboard." with `icon` for 2 s, removing any toast on screen first.
    //! Does not wait for the toast to end. NotInitializedError before init (or once the layer is
    //! gone).
    void showToast(const QString &icon);

    //! Shows "Sharing failed: " and `reason` with `icon` the same way as showToast, but for 6 s:
    //! a reason takes longer to read than a confirmation.
    void showFailureToast(const QString &icon, const QString &reason);

    //! Shows `text` on one line with `icon`, the same way as showToast.
    void showMessage(const QString &icon, const QString &text);

    //! Shows `text` with `icon` the same way as showToast, but for 6 s, as long as a failure: a
    //! notice that ends a share says what the person may want to act on.
    void showNotice(const QString &icon, const QString &text);

    //! Shows "Sharing cancelled." with `icon`, the same way as showToast.
    void showCancelledToast(const QString &icon);

private:
    struct Layer
    {
        //! Watched so that a layer torn down with its view is never called.
        QPointer<QObject> lifetime;
        ToastOverlay *overlay = nullptr;
    };

    //! `overlay` lives exactly as long as `lifetime`.
    void bind(QObject *lifetime, ToastOverlay *overlay);
    void show(const QString &icon, const QString &text, std::chrono::milliseconds shownFor);

    //! The layers bound, oldest first.
    QList<Layer> m_layers;
};
