// SPDX-License-Identifier: MIT
#include "ui/home/tooltip_custom_painter.h"

#include "painters/tooltip_painter.h"

TooltipCustomPainter::TooltipCustomPainter(QQuickItem *parent) : PictureItem(parent) {}

void TooltipCustomPainter::paint(QPainter *painter)
{
    painters::tooltip::paint(*painter, size());
}
