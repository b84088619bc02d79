// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QtQml/qqmlregistration.h>

#include "ui/common/picture_item.h"

//! A soft glow around and under a rounded box. The item reaches `extent` beyond the box on every
//! side: place it with the box's centre and give it the box's size plus twice the extent.
//!
//! Only the parts of the glow that can be seen are shown: not the empty margins beyond its reach,
//! nor the square that an opaque disc of coveredRadius over its centre hides. A frame that fades
//! the glow draws those parts alone. The parts meet on whole pixels: the glow stands on whole pixels, as a
//! centred item does (anchors align it so).
class BoxShadow : public PictureItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(BoxShadow)
    Q_PROPERTY(double boxWidth READ boxWidth WRITE setBoxWidth NOTIFY shapeChanged)
    Q_PROPERTY(double boxHeight READ boxHeight WRITE setBoxHeight NOTIFY shapeChanged)
    Q_PROPERTY(double cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY shapeChanged)
    Q_PROPERTY(double blurRadius READ blurRadius WRITE setBlurRadius NOTIFY shapeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY shapeChanged)
    Q_PROPERTY(double extent READ extent NOTIFY shapeChanged)
    Q_PROPERTY(double coveredRadius READ coveredRadius WRITE setCoveredRadius NOTIFY coveredRadiusChanged)

public:
    explicit BoxShadow(QQuickItem *parent = nullptr);

    [[nodiscard]] double boxWidth() const { return m_boxWidth; }
    void setBoxWidth(double width);
    [[nodiscard]] double boxHeight() const { return m_boxHeight; }
    void setBoxHeight(double height);
    [[nodiscard]] double cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(double radius);
    [[nodiscard]] double blurRadius() const { return m_blurRadius; }
    void setBlurRadius(double radius);
    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor &color);
    //! How far the glow reaches beyond each side of the box.
    [[nodiscard]] double extent() const;
    //! How far from the centre an opaque disc over the glow hides it (0: nothing does).
    [[nodiscard]] double coveredRadius() const { return m_coveredRadius; }
    void setCoveredRadius(double radius);

    void paint(QPainter *painter) override;
    [[nodiscard]] QImage picture(QSize pixels, qreal ratio) override;

signals:
    void shapeChanged();
    void coveredRadiusChanged();

protected:
    [[nodiscard]] QList<QRect> shownParts(const QImage &image) const override;

private:
    void changed();
    //! The square, in the image's pixels, inside the disc that hides the glow (empty: none).
    [[nodiscard]] QRect hiddenSquare(const QImage &image) const;

    double m_boxWidth = 0;
    double m_boxHeight = 0;
    double m_cornerRadius = 0;
    double m_blurRadius = 0;
    QColor m_color = Qt::transparent;
    double m_coveredRadius = 0;
};
