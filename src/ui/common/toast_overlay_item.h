// SPDX-License-Identifier: MIT
#pragma once

#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "services/toast_service.h"

//! The toast layer's C++ side: holds the one toast on screen for ToastService; the QML layer
//! (ToastLayer.qml) draws it and runs its fade and display timeline, so every phase follows the
//! Qt Quick animation clock.
class ToastOverlayItem : public QQuickItem, public ToastOverlay
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(ToastOverlayItem)
    Q_PROPERTY(QString icon READ icon NOTIFY toastChanged)
    Q_PROPERTY(QString text READ text NOTIFY toastChanged)
    Q_PROPERTY(int shownFor READ shownFor NOTIFY toastChanged)
    Q_PROPERTY(bool showing READ showing NOTIFY showingChanged)

public:
    explicit ToastOverlayItem(QQuickItem *parent = nullptr);

    [[nodiscard]] QString icon() const { return m_icon; }
    [[nodiscard]] QString text() const { return m_text; }
    //! Milliseconds from the toast's appearance to the start of its fade-out.
    [[nodiscard]] int shownFor() const { return m_shownFor; }
    //! A toast is on the layer (from its show until its removal).
    [[nodiscard]] bool showing() const { return m_showing; }

    [[nodiscard]] bool isOnScreen() const override { return isVisible(); }
    //! Also what a click on the toast does.
    Q_INVOKABLE void removeToast() override;
    void showToast(const QString &icon, const QString &text, std::chrono::milliseconds shownFor) override;

    //! The timeline's last step: the toast has run its course and leaves the layer.
    Q_INVOKABLE void finishToast();

signals:
    void toastChanged();
    void showingChanged();
    //! A new toast starts: the timeline begins from its first frame.
    void toastStarted();
    //! The toast on screen is taken away at once: the timeline stops.
    void toastRemoved();

private:
    void setShowing(bool showing);

    QString m_icon;
    QString m_text;
    int m_shownFor = 0;
    bool m_showing = false;
};
