// SPDX-License-Identifier: MIT
#include "painters/icon_disc.h"

#include <QPainter>

#include "painters/palette.h"

namespace painters::icon_disc {

double radius(QSizeF size)
{
    return 0.49865 * size.width();
}

void paint(QPainter &painter, QSizeF size)
{
    useFillPaint(painter);
    painter.setBrush(QColor::fromRgba(opaqueWhite));
    const double r = radius(size);
    painter.drawEllipse(QPointF(0.5 * size.width(), 0.5 * size.height()), r, r);
}

QPen glyphPen(QSizeF size)
{
    // The width goes through a float on purpose: the icons were designed against a canvas that keeps
    // stroke widths in single precision, and the tests hold us to the same value.
    const float width = static_cast<float>(size.width() * 0.05555567);
    return QPen(QColor::fromRgba(iconPurple), static_cast<double>(width), Qt::SolidLine, Qt::RoundCap,
                Qt::RoundJoin);
}

void paintWithGlyph(QPainter &painter, QSizeF size, const QPainterPath &glyph)
{
    if (size.isEmpty())
        return;
    painter.save();
    paint(painter, size);
    painter.setPen(glyphPen(size));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(glyph);
    painter.restore();
}

} // namespace painters::icon_disc
