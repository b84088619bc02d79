// SPDX-License-Identifier: MIT
#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

//! A painted item that draws only while it can be seen (visible, and not fully transparent), and
//! draws when it comes into sight if it went without; a picture drawn before is kept. The scene
//! graph asks hidden items for their picture as well; the screen keeps several of them out of sight
//! (the emblem's other icons, the QR card's glow, the glow strength not shown), and their drawing
//! would only delay the frame.
class PaintedWhenVisible : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_DISABLE_COPY_MOVE(PaintedWhenVisible)

public:
    explicit PaintedWhenVisible(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) final;

protected:
    //! Draws the item; called only while it can be seen.
    virtual void paintVisible(QPainter *painter) = 0;

    void itemChange(ItemChange change, const ItemChangeData &value) override;
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    [[nodiscard]] bool inSight() const { return isVisible() && opacity() > 0; }

    bool m_missedPaint = false;
};
