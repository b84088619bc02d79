// SPDX-License-Identifier: MIT
#include "ui/chrome/caption_glyph_painter.h"

#include "platform/window_shell.h"

CaptionGlyphPainter::CaptionGlyphPainter(QQuickItem *parent) : IconPainter(parent) {}

void CaptionGlyphPainter::setGlyph(Glyph glyph)
{
    if (glyph == m_glyph)
        return;
    m_glyph = glyph;
    emit glyphChanged();
    redraw();
}

void CaptionGlyphPainter::paint(QPainter *painter)
{
    if (m_glyph == Glyph::Close)
        platform::window_shell::paintCloseGlyph(*painter, size(), color());
    else
        platform::window_shell::paintMinimizeGlyph(*painter, size(), color());
}
