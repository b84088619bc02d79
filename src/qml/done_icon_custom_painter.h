// SPDX-License-Identifier: MIT
#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

//! The done icon in QML: a purple tick on a white disc, scaled to the item's size.
// Not final: QML's element wrapper derives from every creatable type.
class DoneIconCustomPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(DoneIconCustomPainter)

public:
    explicit DoneIconCustomPainter(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;
};
