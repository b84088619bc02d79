// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QtQml/qqmlregistration.h>

#include "ui/common/picture_item.h"

//! Base of the title bar's glyph items: a glyph drawn in one colour, repainted whenever the colour
//! changes so the hover and pressed colours show.
class IconPainter : public PictureItem
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_DISABLE_COPY_MOVE(IconPainter)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit IconPainter(QQuickItem *parent = nullptr);

    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor &color);

signals:
    void colorChanged();

private:
    QColor m_color = Qt::black;
};
