// SPDX-License-Identifier: MIT
#include "painters/done_icon_painter.h"

#include <QPainter>

#include "painters/icon_disc.h"

namespace painters::done_icon {

QPainterPath glyphPath(QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    QPainterPath path;
    path.moveTo(0.3055567 * w, 0.5277767 * h);
    path.lineTo(0.4166667 * w, 0.63889 * h);
    path.lineTo(0.6944467 * w, 0.36111 * h);
    return path;
}

void paint(QPainter &painter, QSizeF size)
{
    icon_disc::paintWithGlyph(painter, size, glyphPath(size));
}

} // namespace painters::done_icon
