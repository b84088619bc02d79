// SPDX-License-Identifier: MIT
#include "painters/drop_icon_painter.h"

#include <QPainter>

#include "painters/icon_disc.h"

namespace painters::drop_icon {

QPainterPath glyphPath(QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    const auto at = [w, h](double fx, double fy) {
        return QPointF(fx * w, fy * h);
    };

    QPainterPath path;
    // Left arm, left open.
    path.moveTo(at(0.5, 0.5));
    path.lineTo(at(0.3333333, 0.5));
    // Upper, lower and right arms, each out and back; with round caps and joins a closed arm looks
    // like an open one.
    path.moveTo(at(0.5, 0.3333333));
    path.lineTo(at(0.5, 0.5));
    path.lineTo(at(0.5, 0.3333333));
    path.closeSubpath();
    path.moveTo(at(0.5, 0.5));
    path.lineTo(at(0.5, 0.6666667));
    path.lineTo(at(0.5, 0.5));
    path.closeSubpath();
    path.moveTo(at(0.5, 0.5));
    path.lineTo(at(0.6666667, 0.5));
    path.lineTo(at(0.5, 0.5));
    path.closeSubpath();
    return path;
}

void paint(QPainter &painter, QSizeF size)
{
    icon_disc::paintWithGlyph(painter, size, glyphPath(size));
}

} // namespace painters::drop_icon
