// SPDX-License-Identifier: MIT
#include "ui/common/box_shadow.h"

#include <QImage>

#include "painters/box_shadow_painter.h"

BoxShadow::BoxShadow(QQuickItem *parent) : PictureItem(parent) {}

void BoxShadow::setBoxWidth(double width)
{
    if (width == m_boxWidth)
        return;
    m_boxWidth = width;
    changed();
}

void BoxShadow::setBoxHeight(double height)
{
    if (height == m_boxHeight)
        return;
    m_boxHeight = height;
    changed();
}

void BoxShadow::setCornerRadius(double radius)
{
    if (radius == m_cornerRadius)
        return;
    m_cornerRadius = radius;
    changed();
}

void BoxShadow::setBlurRadius(double radius)
{
    if (radius == m_blurRadius)
        return;
    m_blurRadius = radius;
    changed();
}

void BoxShadow::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    changed();
}

double BoxShadow::extent() const
{
    return painters::box_shadow::extent(m_blurRadius);
}

void BoxShadow::paint(QPainter *painter)
{
    painters::box_shadow::paint(*painter, size(), QSizeF(m_boxWidth, m_boxHeight), m_cornerRadius, m_color,
                                m_blurRadius);
}

QImage BoxShadow::picture(QSize pixels, qreal ratio)
{
    // At one device pixel to a logical one the shadow's own image is the picture as it stands: made
    // once, not made, drawn onto a second image and copied.
    if (ratio == 1.0) {
        QImage glow = painters::box_shadow::image(size(), QSizeF(m_boxWidth, m_boxHeight), m_cornerRadius,
                                                  m_color, m_blurRadius);
        if (glow.size() == pixels)
            return glow;
    }
    return PictureItem::picture(pixels, ratio);
}

void BoxShadow::changed()
{
    emit shapeChanged();
    redraw();
}
