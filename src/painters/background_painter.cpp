// SPDX-License-Identifier: MIT
#include "painters/background_painter.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

#include "painters/palette.h"

namespace painters::background {

void paint(QPainter &painter, QSizeF size)
{
    if (size.isEmpty())
        return;
    const double radius = 2.0 * std::min(size.width(), size.height());
    QRadialGradient gradient(QPointF(0, 0), radius);
    gradient.setColorAt(0.0, QColor::fromRgba(brandPurple));
    gradient.setColorAt(1.0, QColor::fromRgba(gradientEnd));
    gradient.setSpread(QGradient::PadSpread);
    painter.fillRect(QRectF(QPointF(0, 0), size), gradient);
}

} // namespace painters::background
