// SPDX-License-Identifier: MIT
#include "ui/common/background_gradient.h"

#include "painters/background_painter.h"

#include <algorithm>
#include <cmath>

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

QList<QRect> BackgroundGradient::shownParts(const QImage &image) const
{
    // The background lies under everything that changes: on the software renderer its share of a
    // frame's changed area is as many rectangles side by side as there are changes in those rows
    // (the bubble, the glow, a toast). Bands of 24 rows keep the fill of each band under the 96
    // spans that Qt's raster engine would give to its thread pool, for up to three such changes.
    const qreal ratio = image.devicePixelRatio();
    if (!paintedInSoftware() || ratio != std::round(ratio))
        return PictureItem::shownParts(image);
    constexpr int band = 24;
    QList<QRect> parts;
    for (int top = 0; top < image.height(); top += band)
        parts << QRect(0, top, image.width(), std::min(band, image.height() - top));
    return parts;
}
