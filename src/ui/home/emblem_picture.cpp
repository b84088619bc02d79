// SPDX-License-Identifier: MIT
#include "ui/home/emblem_picture.h"

#include <algorithm>

#include "painters/icon_disc.h"

EmblemPicture::EmblemPicture(QQuickItem *parent) : PictureItem(parent) {}

double EmblemPicture::coverRadius() const
{
    return std::max(0.0, painters::icon_disc::radius(size()) - 2);
}

void EmblemPicture::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    PictureItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width())
        emit coverRadiusChanged();
}
