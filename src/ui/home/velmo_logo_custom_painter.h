// SPDX-License-Identifier: MIT
#pragma once

#include <QtQml/qqmlregistration.h>

#include "ui/home/emblem_picture.h"

//! The logo in QML: a white disc with the purple mark, scaled to the item's size.
class VelmoLogoCustomPainter : public EmblemPicture
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(VelmoLogoCustomPainter)

public:
    explicit VelmoLogoCustomPainter(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;
};
