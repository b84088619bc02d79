// SPDX-License-Identifier: MIT
#include "ui/chrome/icon_painter.h"

IconPainter::IconPainter(QQuickItem *parent) : PictureItem(parent) {}

void IconPainter::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    redraw();
}
