// SPDX-License-Identifier: MIT
#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QSizeF>

class QPainter;

//! The white speech bubble behind the status text: a rounded body with a small pointer hanging from
//! the middle of its lower edge. The text itself is laid over it by the screen.
namespace painters::tooltip {

//! The body: the full width and the upper 0.8833333 of the height.
[[nodiscard]] QRectF bodyRect(QSizeF size);

//! The body's corner radius, which follows the width alone.
[[nodiscard]] double cornerRadius(QSizeF size);

//! The pointer triangle, tip on the bottom edge, base hidden inside the body.
[[nodiscard]] QPainterPath pointerPath(QSizeF size);

//! Draws the bubble into (0, 0)-(W, H); an empty box draws nothing.
void paint(QPainter &painter, QSizeF size);

} // namespace painters::tooltip
