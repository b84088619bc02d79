// SPDX-License-Identifier: MIT
#include "painters/menu_glyph_painter.h"

#include <QPainter>

namespace painters::menu_glyph {

std::array<QLineF, 3> bars(QSizeF size)
{
    const double w = size.width();
    const double h = size.height();
    return {{
        QLineF(0.0, 3 * h / 4, w, 3 * h / 4),
        QLineF(0.0, h / 2, w, h / 2),
        QLineF(0.0, h / 4, w, h / 4),
    }};
}

void paint(QPainter &painter, QSizeF size, const QColor &color)
{
    if (size.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setPen(QPen(color, 1.0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    for (const QLineF &bar : bars(size))
        painter.drawLine(bar);
    painter.restore();
}

} // namespace painters::menu_glyph
