// SPDX-License-Identifier: MIT
#pragma once

#include <QPainterPath>
#include <QSizeF>

class QPainter;

//! The invitation to drop files: a purple plus sign stroked on a white disc that fills its box.
namespace painters::drop_icon {

//! Draws the icon into (0, 0)-(W, H); an empty box draws nothing.
void paint(QPainter &painter, QSizeF size);

//! The plus sign as four arms out of the centre, one sixth of the box long each; stroked, never filled.
[[nodiscard]] QPainterPath glyphPath(QSizeF size);

} // namespace painters::drop_icon
