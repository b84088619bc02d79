// SPDX-License-Identifier: MIT
#include "painters/cupertino_glyph_painter.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace painters::cupertino_glyph {
namespace {

// Every glyph is laid out on a 24-unit grid, the size the system's icons are designed at.
constexpr double grid = 24.0;

void drawCopy(QPainter &painter)
{
    const QRectF front(8.5, 8.5, 11, 11);
    // The back square shows only where the front one (and a little air around it) does not cover it.
    QPainterPath everywhere;
    everywhere.addRect(0, 0, grid, grid);
    QPainterPath covered;
    covered.addRoundedRect(front.adjusted(-1.5, -1.5, 1.5, 1.5), 3, 3);
    painter.save();
    painter.setClipPath(everywhere.subtracted(covered));
    painter.drawRoundedRect(QRectF(4.5, 4.5, 11, 11), 2, 2);
    painter.restore();
    painter.drawRoundedRect(front, 2, 2);
}

void drawQrCode(QPainter &painter, const QColor &color)
{
    for (const QPointF corner : {QPointF(4, 4), QPointF(14, 4), QPointF(4, 14)}) {
        painter.drawRoundedRect(QRectF(corner + QPointF(0.5, 0.5), QSizeF(5, 5)), 1, 1);
        painter.fillRect(QRectF(corner + QPointF(2, 2), QSizeF(2, 2)), color);
    }
    for (const QPointF module : {QPointF(14, 14), QPointF(17, 14), QPointF(14, 17), QPointF(17.5, 18),
                                 QPointF(11, 4), QPointF(11, 11), QPointF(4, 11), QPointF(20, 11)})
        painter.fillRect(QRectF(module, QSizeF(2, 2)), color);
}

void drawCheckmark(QPainter &painter)
{
    QPainterPath tick;
    tick.moveTo(5, 12.5);
    tick.lineTo(9.5, 17);
    tick.lineTo(19, 7);
    painter.drawPath(tick);
}

void drawError(QPainter &painter, const QColor &color)
{
    painter.drawEllipse(QRectF(3.5, 3.5, 17, 17));
    painter.drawLine(QPointF(12, 7.5), QPointF(12, 13));
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    painter.drawEllipse(QPointF(12, 16.5), 1.1, 1.1);
}

void drawClose(QPainter &painter)
{
    painter.drawLine(QPointF(6.5, 6.5), QPointF(17.5, 17.5));
    painter.drawLine(QPointF(17.5, 6.5), QPointF(6.5, 17.5));
}

} // namespace

void paint(QPainter &painter, QSizeF size, Glyph glyph, const QColor &color)
{
    const double side = std::min(size.width(), size.height());
    if (side <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate((size.width() - side) / 2, (size.height() - side) / 2);
    painter.scale(side / grid, side / grid);
    QPen pen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (glyph) {
    case Glyph::Copy:
        drawCopy(painter);
        break;
    case Glyph::QrCode:
        drawQrCode(painter, color);
        break;
    case Glyph::Checkmark:
        drawCheckmark(painter);
        break;
    case Glyph::Error:
        drawError(painter, color);
        break;
    case Glyph::Close:
        drawClose(painter);
        break;
    }
    painter.restore();
}

} // namespace painters::cupertino_glyph
