// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QRgb>

#include <algorithm>
#include <cmath>

#include <QPainter>

//! Colours shared by the painters, the one way an opacity becomes an alpha, and the fill every
//! filled shape is drawn with.
namespace painters {

//! The purple of every painted icon (logo mark, plus sign, tick).
inline constexpr QRgb iconPurple = 0xFF7D5DEB;
//! The brand purple of the screen; one step of blue above the icon purple, and kept apart from it.
inline constexpr QRgb brandPurple = 0xFF7D5DEC;
inline constexpr QRgb opaqueWhite = 0xFFFFFFFF;

//! 255 x p rounded to the nearest whole number, halves upwards (0.5 -> 1), kept within 0..255.
[[nodiscard]] inline int alphaForOpacity(double p)
{
    return std::clamp(static_cast<int>(std::floor(255.0 * p + 0.5)), 0, 255);
}

//! The colour's red, green and blue with the alpha of opacity p.
[[nodiscard]] inline QColor withOpacity(QRgb rgb, double p)
{
    return QColor::fromRgba(qRgba(qRed(rgb), qGreen(rgb), qBlue(rgb), alphaForOpacity(p)));
}

//! Makes `painter` fill shapes as every filled picture does: anti-aliased, blended over what is there
//! (source-over), without an outline. The caller sets the brush and saves and restores the painter.
inline void useFillPaint(QPainter &painter)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(Qt::NoPen);
}

} // namespace painters
