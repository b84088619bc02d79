// SPDX-License-Identifier: MIT
#include "ui/home/ripple_painter.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

#include <algorithm>
#include <array>
#include <cmath>

#include "painters/ripple_painter.h"
#include "ui/common/painter_render_node.h"
#include "ui/home/concentric_discs_node.h"

RipplePainter::RipplePainter(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void RipplePainter::setAnimationValue(double value)
{
    // Each animation step draws again, even one that repeats the last value.
    update();
    if (value == m_animationValue)
        return;
    m_animationValue = value;
    emit animationValueChanged();
}

void RipplePainter::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        update();
}

QSGNode *RipplePainter::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    const QSizeF box = size();
    if (box.isEmpty()) {
        delete oldNode;
        return nullptr;
    }
    const std::array<painters::ripple::Disc, 3> discs = painters::ripple::discs(box, m_animationValue);
    const QPointF centre(box.width() / 2, box.height() / 2);

    // The software renderer draws no triangles of an item's own; it lends its painter instead.
    if (window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software) {
        auto *node = static_cast<PainterRenderNode *>(oldNode);
        if (!node)
            node = new PainterRenderNode(window());
        // Only the outer disc's square, with a pixel for its soft edge, is drawn again.
        const double reach = std::ceil(std::max(0.0, discs[0].radius)) + 1;
        const QRectF bounds = QRectF(centre - QPointF(reach, reach), centre + QPointF(reach, reach))
                                  .intersected(QRectF(QPointF(0, 0), box));
        const double value = m_animationValue;
        node->setPicture(box, bounds, [value](QPainter &painter, QSizeF size) {
            painters::ripple::paint(painter, size, value);
        });
        return node;
    }

    auto *node = static_cast<ConcentricDiscsNode *>(oldNode);
    if (!node)
        node = new ConcentricDiscsNode;
    std::array<ConcentricDiscsNode::Disc, 3> shapes{};
    std::transform(discs.begin(), discs.end(), shapes.begin(), [](const painters::ripple::Disc &disc) {
        return ConcentricDiscsNode::Disc{disc.radius, disc.color};
    });
    node->setDiscs(centre, shapes);
    return node;
}
