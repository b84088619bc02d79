// SPDX-License-Identifier: MIT
#include "painters/ripple_painter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "painters/palette.h"

namespace painters::ripple {

std::array<Disc, 3> discs(QSizeF size, double animationValue)
{
    const double v = animationValue;
    const double b = std::clamp(1.0 - v, 0.0, 0.2);
    const double h = size.height();
    return {{
        {v * h * 0.3, withOpacity(opaqueWhite, b * b)},
        {v * h * 0.25, withOpacity(opaqueWhite, std::pow(b, 1.5))},
        {v * h * 0.2, withOpacity(opaqueWhite, b)},
    }};
}

void paint(QPainter &painter, QSizeF size, double animationValue)
{
    if (size.isEmpty())
        return;
    painter.save();
    useFillPaint(painter);
    const QPointF centre(size.width() / 2, size.height() / 2);
    for (const Disc &disc : discs(size, animationValue)) {
        painter.setBrush(disc.color);
        painter.drawEllipse(centre, disc.radius, disc.radius);
    }
    painter.restore();
}

} // namespace painters::ripple
