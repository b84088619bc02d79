// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QLineF>
#include <QSizeF>

#include <array>

class QPainter;

//! The menu caption button's glyph: three bars a quarter of the box height apart, drawn without
//! anti-aliasing so they stay crisp at the title bar's small size.
namespace painters::menu_glyph {

//! The bars in drawing order: at 3H/4, H/2 and H/4, each across the full width.
[[nodiscard]] std::array<QLineF, 3> bars(QSizeF size);

//! Strokes the bars one pixel wide in the given colour; an empty box draws nothing.
void paint(QPainter &painter, QSizeF size, const QColor &color);

} // namespace painters::menu_glyph
