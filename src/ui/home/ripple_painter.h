// SPDX-License-Identifier: MIT
#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

//! The pulsing halo in QML: the screen's animation drives animationValue, and every write shows in
//! the next frame. The discs are drawn by the scene graph itself on every frame (as triangles, or
//! by the software renderer's own painter), never rasterised into an image of the item's size.
class RipplePainter : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(RipplePainter)
    Q_PROPERTY(double animationValue READ animationValue WRITE setAnimationValue NOTIFY animationValueChanged)

public:
    explicit RipplePainter(QQuickItem *parent = nullptr);

    [[nodiscard]] double animationValue() const { return m_animationValue; }
    void setAnimationValue(double value);

signals:
    void animationValueChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    double m_animationValue = 0.0;
};
