// SPDX-License-Identifier: MIT
#include "ui/common/background_gradient.h"

#include "painters/background_painter.h"

BackgroundGradient::BackgroundGradient(QQuickItem *parent) : PictureItem(parent)
{
    setOpaquePainting(true);
}

void BackgroundGradient::paint(QPainter *painter)
{
    painters::background::paint(*painter, size());
}
