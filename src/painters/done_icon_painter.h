// SPDX-License-Identifier: MIT
#pragma once

#include <QPainterPath>
#include <QSizeF>

class QPainter;

//! The sign that a share has finished: a purple tick stroked on a white disc that fills its box.
namespace painters::done_icon {

//! Draws the icon into (0, 0)-(W, H); an empty box draws nothing.
void paint(QPainter &painter, QSizeF size);

//! The tick as one open polyline, left to right; stroked, never filled.
[[nodiscard]] QPainterPath glyphPath(QSizeF size);

} // namespace painters::done_icon
