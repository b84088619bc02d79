// SPDX-License-Identifier: MIT
#pragma once

#include <QRectF>
#include <QSizeF>

class QPainter;

//! The application icon a desktop shows in its menus, docks and task switchers: the logo's white disc
//! inset in a rounded square of the brand purple, so it stands out on light and on dark panels alike.
namespace painters::app_icon {

//! The rounded square inside a box of the given size: centred, with a margin of a sixteenth of the
//! shorter side rounded to whole pixels, so its straight edges land on the pixel grid at every size.
[[nodiscard]] QRectF squareRect(QSizeF size);

//! The box the logo is drawn into: centred in the square, 72% of its side.
[[nodiscard]] QRectF logoRect(QSizeF size);

//! Draws the icon into (0, 0)-(W, H); outside the rounded square stays untouched (transparent on a
//! cleared image). An empty box draws nothing.
void paint(QPainter &painter, QSizeF size);

} // namespace painters::app_icon
