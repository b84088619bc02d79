// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QSizeF>

class QImage;
class QPainter;

//! A soft shadow (here always a glow of white): the shape of a rounded box filled with a colour and
//! blurred, drawn around and under the box. Qt Quick 6.4 has no blur effect of its own.
namespace painters::box_shadow {

//! The blur's standard deviation for a blur radius: radius x 0.57735 + 0.5, none for radius 0.
[[nodiscard]] double sigmaForBlurRadius(double blurRadius);

//! How far the shadow reaches beyond each side of its box (three standard deviations, whole pixels).
[[nodiscard]] double extent(double blurRadius);

//! Paints the shadow of a box of `boxSize` with corner radius `cornerRadius`, centred in a canvas of
//! `size` (give it the box grown by extent() on every side, or the shadow is cut off). `color`
//! carries the shadow's opacity in its alpha.
void paint(QPainter &painter, QSizeF size, QSizeF boxSize, double cornerRadius, const QColor &color,
           double blurRadius);

//! The same shadow as an image of its own, one pixel per unit of `size` (rounded up); a null image
//! when there is nothing to draw. It matches paint() to within a level of alpha: paint() leaves the
//! spreading of the blur's coarse grid over the pixels to the painter, and makes no image this large.
[[nodiscard]] QImage image(QSizeF size, QSizeF boxSize, double cornerRadius, const QColor &color,
                           double blurRadius);

} // namespace painters::box_shadow
