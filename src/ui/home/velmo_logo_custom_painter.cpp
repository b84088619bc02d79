// SPDX-License-Identifier: MIT
#include "ui/home/velmo_logo_custom_painter.h"

#include "painters/velmo_logo_painter.h"

VelmoLogoCustomPainter::VelmoLogoCustomPainter(QQuickItem *parent) : EmblemPicture(parent) {}

void VelmoLogoCustomPainter::paint(QPainter *painter)
{
    painters::velmo_logo::paint(*painter, size());
}
