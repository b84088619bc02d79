// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

#include <QObject>
#include <QString>

//! The layer over the application window that shows toasts: each one fades in, stays, fades out and
//! is removed on the layer's own timers, placed by the layer over the window's current width.
class ToastOverlay
{
public:
    virtual ~ToastOverlay() = default;

    //! Takes the toast on screen away at once, without a fade, and stops its timers.
    virtual void removeToast() = 0;
    //! Shows a toast with `icon` (a glyph name such as "check" or "error") and `text` until
    //! `shownFor` after it appeared; a click on it takes it away sooner.
    virtual void showToast(const QString &icon, const QString &text, std::chrono::milliseconds shownFor) = 0;
};

#define VelmoToastOverlay_iid "app.velmo.ToastOverlay/1.0"
Q_DECLARE_INTERFACE(ToastOverlay, VelmoToastOverlay_iid)
