// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QColor>
#include <QSizeF>
#include <Qt>

class QPainter;
class QWindow;

//! The frameless window's shell on Windows, in logical pixels: the sizes and glyphs of the title
//! bar the program draws itself, and the system's resize. Elsewhere the native decoration stays
//! and every size here is zero.
namespace platform::window_shell {

//! The title bar's height: on Windows the caption together with its sizing frame at the given
//! screen density; zero elsewhere, where the system's title bar lies outside the window's content.
[[nodiscard]] double titleBarHeight(double devicePixelRatio);

//! A caption button's width; zero where the system draws the caption buttons.
[[nodiscard]] double captionButtonWidth();

//! The space a caption button keeps free around its glyph.
[[nodiscard]] double captionButtonMargin();

//! Hands a drag on `edges` of the window to the system, which resizes the window from there until
//! the mouse button is released. False where the system cannot.
bool startSystemResize(QWindow &window, Qt::Edges edges);

//! Replaces the system's resize with `handler` until called with an empty one (a test records
//! what was asked, where the offscreen platform could not resize).
void setSystemResizeHandler(std::function<bool(QWindow &, Qt::Edges)> handler);

//! The minimise glyph: one horizontal line across the middle of the box.
void paintMinimizeGlyph(QPainter &painter, QSizeF size, const QColor &color);

//! The close glyph: a cross corner to corner.
void paintCloseGlyph(QPainter &painter, QSizeF size, const QColor &color);

} // namespace platform::window_shell
