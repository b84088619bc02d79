// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QSizeF>

#include <array>

class QPainter;

//! The soft white halo that pulses around the centre icon: three concentric translucent discs that
//! grow with the animation value and fade out over its last fifth.
namespace painters::ripple {

struct Disc
{
    double radius;
    QColor color;
};

//! The discs for animation value v, outer first (the order they are drawn in). Radii follow the box
//! height alone.
[[nodiscard]] std::array<Disc, 3> discs(QSizeF size, double animationValue);

//! Draws the three discs centred in the box; an empty box draws nothing.
void paint(QPainter &painter, QSizeF size, double animationValue);

} // namespace painters::ripple
