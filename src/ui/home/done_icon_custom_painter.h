// SPDX-License-Identifier: MIT
#pragma once

#include <QtQml/qqmlregistration.h>

#include "ui/common/picture_item.h"

//! The done icon in QML: a purple tick on a white disc, scaled to the item's size.
class DoneIconCustomPainter : public PictureItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(DoneIconCustomPainter)

public:
    explicit DoneIconCustomPainter(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;
};
