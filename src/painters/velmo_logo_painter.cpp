// SPDX-License-Identifier: MIT
#include "painters/velmo_logo_painter.h"

#include <QPainter>

#include "painters/icon_disc.h"
#include "painters/palette.h"

namespace painters::velmo_logo {

QPainterPath markPath(QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    const auto at = [w, h](double fx, double fy) {
        return QPointF(fx * w, fy * h);
    };

    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    // Top edge: a zigzag from the upper left to the upper right corner.
    path.moveTo(at(0.236502, 0.318866));
    path.lineTo(at(0.37393, 0.35569));
    path.lineTo(at(0.45338, 0.43514));
    path.lineTo(at(0.4992533, 0.38927));
    path.lineTo(at(0.5451267, 0.4351467));
    path.lineTo(at(0.6245867, 0.3556867));
    path.lineTo(at(0.7620033, 0.318866));
    // Right flank down to the notch.
    path.cubicTo(at(0.77125, 0.35337), at(0.77361, 0.38936), at(0.7689467, 0.4247767));
    path.cubicTo(at(0.7642833, 0.4601933), at(0.75269, 0.4943433), at(0.73483, 0.52528));
    path.cubicTo(at(0.72255, 0.54655), at(0.7074733, 0.56601), at(0.69004, 0.5831667));
    path.cubicTo(at(0.6821167, 0.5909633), at(0.6737033, 0.5982833), at(0.66485, 0.6050767));
    path.cubicTo(at(0.65158, 0.61526), at(0.6374333, 0.62417), at(0.6225967, 0.63172));
    path.lineTo(at(0.6690633, 0.6781867));
    // Rounded bottom.
    path.cubicTo(at(0.6467633, 0.7004867), at(0.62029, 0.7181767), at(0.5911533, 0.7302467));
    path.cubicTo(at(0.5620167, 0.7423133), at(0.53079, 0.7485267), at(0.4992533, 0.7485267));
    path.cubicTo(at(0.4677167, 0.7485267), at(0.4364867, 0.7423133), at(0.4073533, 0.7302467));
    path.cubicTo(at(0.3782167, 0.7181767), at(0.3517433, 0.7004867), at(0.329442, 0.6781867));
    // Left notch and flank, back up to the start.
    path.lineTo(at(0.37591, 0.63172));
    path.cubicTo(at(0.3610733, 0.62417), at(0.3469267, 0.61526), at(0.3336567, 0.6050767));
    path.cubicTo(at(0.328344, 0.601), at(0.3231907, 0.5967333), at(0.3182063, 0.59229));
    path.cubicTo(at(0.3144977, 0.5889833), at(0.3108823, 0.5855767), at(0.3073647, 0.5820733));
    path.cubicTo(at(0.3072117, 0.5819233), at(0.3070583, 0.58177), at(0.3069057, 0.5816167));
    path.cubicTo(at(0.2901323, 0.5648433), at(0.2755883, 0.54591), at(0.263677, 0.52528));
    path.cubicTo(at(0.2458157, 0.4943433), at(0.234223, 0.4601933), at(0.2295603, 0.4247767));
    path.cubicTo(at(0.2248977, 0.38936), at(0.2272563, 0.35337), at(0.236502, 0.318866));
    path.closeSubpath();
    return path;
}

void paint(QPainter &painter, QSizeF size)
{
    // A zero-width or zero-height box has no room: without this the disc, whose radius follows the
    // width, would still spill over a box of zero height.
    if (size.isEmpty())
        return;
    painter.save();
    icon_disc::paint(painter, size);
    painter.setBrush(QColor::fromRgba(iconPurple));
    painter.drawPath(markPath(size));
    painter.restore();
}

} // namespace painters::velmo_logo
