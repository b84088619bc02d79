// SPDX-License-Identifier: MIT
#pragma once

#include <QPainterPath>
#include <QPen>
#include <QSizeF>

class QPainter;

//! What the logo, the drop icon and the done icon have in common: the white disc they sit on and
//! the pen their glyphs are stroked with.
namespace painters::icon_disc {

//! The disc's radius: it follows the box width alone, so a wide box gives a disc taller than the box.
[[nodiscard]] double radius(QSizeF size);

//! Fills the white disc centred in the box, anti-aliased.
void paint(QPainter &painter, QSizeF size);

//! The glyph pen: icon purple, round caps and joins, a width that follows the box width and is held
//! in single precision.
[[nodiscard]] QPen glyphPen(QSizeF size);

//! Draws a stroked-glyph icon: the disc, then `glyph` stroked (never filled) with the glyph pen.
//! An empty box draws nothing: a zero-width pen would otherwise become Qt's one-pixel cosmetic pen.
void paintWithGlyph(QPainter &painter, QSizeF size, const QPainterPath &glyph);

} // namespace painters::icon_disc
