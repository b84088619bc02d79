// SPDX-License-Identifier: MIT
#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

//! The pulsing halo in QML: the screen's animation drives animationValue, and every write shows in
//! the next frame. The discs are drawn by the scene graph itself on every frame (as triangles, or
//! by the software renderer's own painter), never rasterised into an image of the item's size.
//!
//! The emblem sits over the halo's centre, and its white disc hides whatever lies beneath it
//! (coveredRadius): while every disc of the halo lies under it, there is nothing to draw, and the
//! frames that only move the halo there draw nothing of it.
class RipplePainter : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(RipplePainter)
    Q_PROPERTY(double animationValue READ animationValue WRITE setAnimationValue NOTIFY animationValueChanged)
    Q_PROPERTY(double coveredRadius READ coveredRadius WRITE setCoveredRadius NOTIFY coveredRadiusChanged)

public:
    explicit RipplePainter(QQuickItem *parent = nullptr);

    [[nodiscard]] double animationValue() const { return m_animationValue; }
    void setAnimationValue(double value);
    //! How far from the centre an opaque disc over the halo hides it (0: nothing does).
    [[nodiscard]] double coveredRadius() const { return m_coveredRadius; }
    void setCoveredRadius(double radius);

signals:
    void animationValueChanged();
    void coveredRadiusChanged();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;

private:
    //! Whether any disc at this value reaches beyond the covered disc.
    [[nodiscard]] bool shows(double animationValue) const;
    void redraw();

    double m_animationValue = 0.0;
    double m_coveredRadius = 0.0;
    //! Whether the frame last asked for shows the halo.
    bool m_showing = true;
};
