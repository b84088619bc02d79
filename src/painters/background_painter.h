// SPDX-License-Identifier: MIT
#pragma once

#include <QRgb>
#include <QSizeF>

class QPainter;

//! The home screen's background: a radial gradient from the brand purple in the top-left corner to
//! a deeper purple, over a radius of twice the box's shorter side, flat beyond it.
namespace painters::background {

inline constexpr QRgb gradientEnd = 0xFF6148B9;

//! Fills the whole box; an empty box draws nothing.
void paint(QPainter &painter, QSizeF size);

} // namespace painters::background
