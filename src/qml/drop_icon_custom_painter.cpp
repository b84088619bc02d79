// SPDX-License-Identifier: MIT
#include "qml/drop_icon_custom_painter.h"

#include "painters/drop_icon_painter.h"

DropIconCustomPainter::DropIconCustomPainter(QQuickItem *parent) : QQuickPaintedItem(parent) {}

void DropIconCustomPainter::paint(QPainter *painter)
{
    painters::drop_icon::paint(*painter, size());
}
