// SPDX-License-Identifier: MIT
#include "app_icon_painter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "painters/palette.h"
#include "painters/velmo_logo_painter.h"

namespace painters::app_icon {

namespace {

// Paints a rounded square and lays the logo over it, deriving both boxes from the given size
// alone. squareRect is the base: logoRect takes its side and centre from it and paint its corner
// radius, so these proportions follow the square, not the full box.
constexpr double cornerRadiusOfSide = 0.22;
constexpr double logoOfSide = 0.72;

} // namespace

QRectF squareRect(QSizeF size)
{
    const double side = std::min(size.width(), size.height());
    // A side of 24 gives 1.5, rounded to 2, so the square is 20 wide; below 8 the margin is 0.
    const double margin = std::round(side / 16.0);
    const double inner = side - 2.0 * margin;
    return {(size.width() - inner) / 2.0, (size.height() - inner) / 2.0, inner, inner};
}

QRectF logoRect(QSizeF size)
{
    const QRectF square = squareRect(size);
    const double side = logoOfSide * square.width();
    QRectF logo(0.0, 0.0, side, side);
    logo.moveCenter(square.center());
    return logo;
}

void paint(QPainter &painter, QSizeF size)
{
    if (size.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(brandPurple));
    const QRectF square = squareRect(size);
    const double corner = cornerRadiusOfSide * square.width();
    painter.drawRoundedRect(square, corner, corner);

    const QRectF logo = logoRect(size);
    // The logo painter takes only a size, so the origin moves to the logo's corner; restore()
    // undoes it.
    painter.translate(logo.topLeft());
    velmo_logo::paint(painter, logo.size());
    painter.restore();
}

} // namespace painters::app_icon
