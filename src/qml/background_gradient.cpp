// SPDX-License-Identifier: MIT
#include "qml/background_gradient.h"

#include "painters/background_painter.h"

BackgroundGradient::BackgroundGradient(QQuickItem *parent) : QQuickPaintedItem(parent)
{
    setOpaquePainting(true);
}

void BackgroundGradient::paint(QPainter *painter)
{
    painters::background::paint(*painter, size());
}
