// SPDX-License-Identifier: MIT
#include "ui/home/drop_icon_custom_painter.h"

#include "painters/drop_icon_painter.h"

DropIconCustomPainter::DropIconCustomPainter(QQuickItem *parent) : EmblemPicture(parent) {}

void DropIconCustomPainter::paint(QPainter *painter)
{
    painters::drop_icon::paint(*painter, size());
}
