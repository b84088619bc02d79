// SPDX-License-Identifier: MIT
#include "ui/home/painted_when_visible.h"

PaintedWhenVisible::PaintedWhenVisible(QQuickItem *parent) : QQuickPaintedItem(parent) {}

void PaintedWhenVisible::paint(QPainter *painter)
{
    if (isVisible())
        paintVisible(painter);
}

void PaintedWhenVisible::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickPaintedItem::itemChange(change, value);
    // Whatever changed while it was hidden was never drawn.
    if (change == ItemVisibleHasChanged && value.boolValue)
        update();
}
