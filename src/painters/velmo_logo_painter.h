// SPDX-License-Identifier: MIT
#pragma once

#include <QPainterPath>
#include <QSizeF>

class QPainter;

//! The product logo: a white disc filling its box with the purple mark inside. Every point is a
//! fixed fraction of the box width (x) or height (y), so the logo is sharp at any size.
namespace painters::velmo_logo {

//! Draws the logo into (0, 0)-(W, H); an empty box draws nothing.
void paint(QPainter &painter, QSizeF size);

//! The mark's outline in a box of the given size, built afresh on each call.
[[nodiscard]] QPainterPath markPath(QSizeF size);

} // namespace painters::velmo_logo
