// SPDX-License-Identifier: MIT
#include "ui/home/done_icon_custom_painter.h"

#include "painters/done_icon_painter.h"

DoneIconCustomPainter::DoneIconCustomPainter(QQuickItem *parent) : PaintedWhenVisible(parent) {}

void DoneIconCustomPainter::paintVisible(QPainter *painter)
{
    painters::done_icon::paint(*painter, size());
}
