// SPDX-License-Identifier: MIT
#include "painters/tooltip_painter.h"

#include <QPainter>

#include "painters/palette.h"

namespace painters::tooltip {

QRectF bodyRect(QSizeF size)
{
    return QRectF(0.0, 0.0, size.width(), 0.8833333 * size.height());
}

double cornerRadius(QSizeF size)
{
    return 0.05031447 * size.width();
}

QPainterPath pointerPath(QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    QPainterPath path;
    path.moveTo(0.5 * w, h);
    path.lineTo(0.4409937 * w, 0.59375 * h);
    path.lineTo(0.5590063 * w, 0.59375 * h);
    path.lineTo(0.5 * w, h);
    path.closeSubpath();
    return path;
}

void paint(QPainter &painter, QSizeF size)
{
    if (size.isEmpty())
        return;
    painter.save();
    useFillPaint(painter);
    painter.setBrush(QColor::fromRgba(opaqueWhite));
    const double r = cornerRadius(size);
    painter.drawRoundedRect(bodyRect(size), r, r, Qt::AbsoluteSize);
    painter.drawPath(pointerPath(size));
    painter.restore();
}

} // namespace painters::tooltip
