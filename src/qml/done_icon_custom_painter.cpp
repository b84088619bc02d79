// SPDX-License-Identifier: MIT
#include "qml/done_icon_custom_painter.h"

#include "painters/done_icon_painter.h"

DoneIconCustomPainter::DoneIconCustomPainter(QQuickItem *parent) : QQuickPaintedItem(parent) {}

void DoneIconCustomPainter::paint(QPainter *painter)
{
    painters::done_icon::paint(*painter, size());
}
