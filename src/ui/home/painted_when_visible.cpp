// SPDX-License-Identifier: MIT
#include "ui/home/painted_when_visible.h"

PaintedWhenVisible::PaintedWhenVisible(QQuickItem *parent) : QQuickPaintedItem(parent) {}

void PaintedWhenVisible::paint(QPainter *painter)
{
    m_missedPaint = !isVisible() || opacity() <= 0;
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
