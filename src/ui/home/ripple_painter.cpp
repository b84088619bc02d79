// SPDX-License-Identifier: MIT
#include "ui/home/ripple_painter.h"

#include "painters/ripple_painter.h"

RipplePainter::RipplePainter(QQuickItem *parent) : QQuickPaintedItem(parent) {}

void RipplePainter::setAnimationValue(double value)
{
    // Each animation step repaints, even one that repeats the last value.
    update();
    if (value == m_animationValue)
        return;
    m_animationValue = value;
    emit animationValueChanged();
}

void RipplePainter::paint(QPainter *painter)
{
    painters::ripple::paint(*painter, size(), m_animationValue);
}
