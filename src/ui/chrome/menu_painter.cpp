// SPDX-License-Identifier: MIT
#include "ui/chrome/menu_painter.h"

#include "painters/menu_glyph_painter.h"

MenuPainter::MenuPainter(QQuickItem *parent) : IconPainter(parent) {}

void MenuPainter::paint(QPainter *painter)
{
    painters::menu_glyph::paint(*painter, size(), color());
}
