// SPDX-License-Identifier: MIT
#pragma once

#include <QtQml/qqmlregistration.h>

#include "ui/common/picture_item.h"

//! The status speech bubble in QML, drawn to whatever size the screen gives it.
class TooltipCustomPainter : public PictureItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(TooltipCustomPainter)

public:
    explicit TooltipCustomPainter(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;
};
