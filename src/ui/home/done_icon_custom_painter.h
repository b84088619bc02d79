// SPDX-License-Identifier: MIT
#pragma once

#include <QtQml/qqmlregistration.h>

#include "ui/home/emblem_picture.h"

//! The done icon in QML: a purple tick on a white disc, scaled to the item's size.
class DoneIconCustomPainter : public EmblemPicture
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(DoneIconCustomPainter)

public:
    explicit DoneIconCustomPainter(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;
};
