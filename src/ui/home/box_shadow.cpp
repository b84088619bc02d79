// SPDX-License-Identifier: MIT
#include "ui/home/box_shadow.h"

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

void BoxShadow::changed()
{
    emit shapeChanged();
    redraw();
}
