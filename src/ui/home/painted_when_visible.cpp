// SPDX-License-Identifier: MIT
#include "ui/home/painted_when_visible.h"

PaintedWhenVisible::PaintedWhenVisible(QQuickItem *parent) : QQuickPaintedItem(parent) {}

void PaintedWhenVisible::paint(QPainter *painter)
{
    m_missedPaint = !inSight();
    if (!m_missedPaint)
        paintVisible(painter);
}

void PaintedWhenVisible::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    // A picture asked for while out of sight was never drawn; one drawn before is kept as it is.
    const bool cameIntoSight = (change == ItemVisibleHasChanged && value.boolValue) ||
                               (change == ItemOpacityHasChanged && value.realValue > 0);
    if (cameIntoSight && m_missedPaint)
        update();
}

QSGNode *PaintedWhenVisible::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data)
{
    // Out of sight, even a picture left blank would cost an image of the item's size, made and
    // cleared (and uploaded) on every change, and the QR card's hidden glow changes with every pulse.
    if (!inSight()) {
        m_missedPaint = true;
        return oldNode;
    }
    return QQuickPaintedItem::updatePaintNode(oldNode, data);
}
