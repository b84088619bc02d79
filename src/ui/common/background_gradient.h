// SPDX-License-Identifier: MIT
#pragma once

#include <QtQml/qqmlregistration.h>

#include "ui/common/picture_item.h"

//! The home screen's radial purple gradient, drawn to the item's size.
class BackgroundGradient : public PictureItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(BackgroundGradient)

public:
    explicit BackgroundGradient(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

protected:
    [[nodiscard]] QList<QRect> shownParts(const QImage &image) const override;
};
