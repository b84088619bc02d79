// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QList>
#include <QMimeData>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>

#include "quick_support/quick_items.h"

namespace quick_support {

//! Acts on a Qt Quick window as a person would, through its real event handlers: drags and drops
//! files, clicks named items, and reads what named items show.
class WindowDriver
{
public:
    explicit WindowDriver(QQuickWindow *window) : m_window(window) {}
    virtual ~WindowDriver() = default;

    [[nodiscard]] QQuickWindow *window() const { return m_window; }
    [[nodiscard]] QQuickItem *item(const QString &name) const
    {
        return findItem(m_window->contentItem(), name);
    }
    //! The `text` property of the item called `name`.
    [[nodiscard]] QString text(const QString &name) const { return item(name)->property("text").toString(); }
    [[nodiscard]] bool shown(const QString &name) const
    {
        const QQuickItem *it = item(name);
        return it && it->isVisible();
    }
    [[nodiscard]] QPoint centreOf(const QString &name) const
    {
        const QQuickItem *it = item(name);
        return it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint();
    }

    //! Clicks the centre of an item as the next frame lays it out (rows place their children late),
    //! after scrolling it into the window as a person would, when it lies in a page that scrolls.
    void click(const QString &name)
    {
        (void)m_window->grabWindow();
        scrollIntoView(item(name));
        QTest::mouseClick(m_window, Qt::LeftButton, Qt::NoModifier, centreOf(name));
    }

    //! Moves every flickable around `target` so that the whole of `target` shows in the window.
    void scrollIntoView(QQuickItem *target)
    {
        for (QQuickItem *parent = target ? target->parentItem() : nullptr; parent;
             parent = parent->parentItem()) {
            if (!parent->inherits("QQuickFlickable"))
                continue;
            const QRectF box = target->mapRectToItem(parent, QRectF(0, 0, target->width(), target->height()));
            const qreal contentY = parent->property("contentY").toReal();
            const qreal maxY = std::max(0.0, parent->property("contentHeight").toReal() - parent->height());
            qreal wanted = contentY;
            if (box.bottom() > parent->height())
                wanted = contentY + box.bottom() - parent->height();
            if (box.top() < 0)
                wanted = contentY + box.top();
            wanted = std::clamp(wanted, 0.0, maxY);
            if (wanted != contentY) {
                parent->setProperty("contentY", wanted);
                (void)m_window->grabWindow();
            }
        }
    }

    //! Clicks the text field called `name` and types `text` over whatever it held, key by key.
    void typeInto(const QString &name, const QString &text)
    {
        click(name);
        QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_window, Qt::Key_Delete);
        // QtTest types whole strings into widgets only: a window gets them key by key.
        for (const QChar c : text)
            QTest::keyClick(m_window, c.toLatin1());
    }

    //! Sends one drag event carrying `urls` at `at` (DragEnter, DragMove, Drop or DragLeave).
    void sendDrag(QEvent::Type type, const QList<QUrl> &urls, QPoint at)
    {
        QMimeData mime;
        mime.setUrls(urls);
        if (type == QEvent::DragEnter) {
            QDragEnterEvent event(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(m_window, &event);
        } else if (type == QEvent::DragMove) {
            QDragMoveEvent event(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(m_window, &event);
        } else if (type == QEvent::Drop) {
            QDropEvent event(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(m_window, &event);
        } else {
            QDragLeaveEvent event;
            QCoreApplication::sendEvent(m_window, &event);
        }
    }

    //! A drag that enters at `at` and drops there.
    void dropFiles(const QList<QUrl> &urls, QPoint at)
    {
        sendDrag(QEvent::DragEnter, urls, at);
        sendDrag(QEvent::Drop, urls, at);
    }

private:
    QQuickWindow *m_window;
};

} // namespace quick_support
