// SPDX-License-Identifier: MIT
#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

//! A painted item that draws only while it is visible, and draws again when it is shown. The scene
//! graph asks hidden items for their picture as well; the screen keeps several of them hidden (the
//! emblem's other icons, the QR card's glow), and their drawing would only delay the frame.
class PaintedWhenVisible : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_DISABLE_COPY_MOVE(PaintedWhenVisible)

public:
    explicit PaintedWhenVisible(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) final;

protected:
    //! Draws the item; called only while it is visible.
    virtual void paintVisible(QPainter *painter) = 0;

    void itemChange(ItemChange change, const ItemChangeData &value) override;
};
