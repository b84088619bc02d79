// SPDX-License-Identifier: MIT
#pragma once

#include "ui/chrome/icon_painter.h"

//! The menu caption button's three-bar glyph.
class MenuPainter : public IconPainter
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(MenuPainter)

public:
    explicit MenuPainter(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;
};
