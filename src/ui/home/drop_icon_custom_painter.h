// SPDX-License-Identifier: MIT
#pragma once

#include <QtQml/qqmlregistration.h>

#include "ui/home/emblem_picture.h"

//! The drop icon in QML: a purple plus sign on a white disc, scaled to the item's size.
class DropIconCustomPainter : public EmblemPicture
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(DropIconCustomPainter)

public:
    explicit DropIconCustomPainter(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;
};
