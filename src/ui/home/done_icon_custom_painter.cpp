// SPDX-License-Identifier: MIT
#include "ui/home/done_icon_custom_painter.h"

#include "painters/done_icon_painter.h"

DoneIconCustomPainter::DoneIconCustomPainter(QQuickItem *parent) : EmblemPicture(parent) {}

void DoneIconCustomPainter::paint(QPainter *painter)
{
    painters::done_icon::paint(*painter, size());
}
