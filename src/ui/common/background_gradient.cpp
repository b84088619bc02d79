// SPDX-License-Identifier: MIT
#include "ui/common/background_gradient.h"

#include "painters/background_painter.h"

BackgroundGradient::BackgroundGradient(QQuickItem *parent) : PictureItem(parent)
{
    setOpaquePainting(true);
    // It fills the page from its corner, one image pixel to a pixel of the window: each pixel is
    // the image's own, and a renderer that draws every pixel of every frame need not filter them.
    setSmooth(false);
}

void BackgroundGradient::paint(QPainter *painter)
{
    painters::background::paint(*painter, size());
}
