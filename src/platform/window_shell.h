// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QSizeF>

class QPainter;

//! The sizes and glyphs of the title bar the program draws itself on Windows and macOS, in logical
//! pixels. Elsewhere the native decoration stays and every size here is zero.
namespace platform::window_shell {

//! The title bar's height: on Windows the caption together with its sizing frame at the given
//! screen density, on macOS the native title bar's.
[[nodiscard]] double titleBarHeight(double devicePixelRatio);

//! A caption button's width; zero on macOS, whose title bar shows no caption buttons of ours.
[[nodiscard]] double captionButtonWidth();

//! The space a caption button keeps free around its glyph.
[[nodiscard]] double captionButtonMargin();

//! The minimise glyph: one horizontal line across the middle of the box.
void paintMinimizeGlyph(QPainter &painter, QSizeF size, const QColor &color);

//! The close glyph: a cross corner to corner.
void paintCloseGlyph(QPainter &painter, QSizeF size, const QColor &color);

} // namespace platform::window_shell
