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

namespace {

// How far an anti-aliased edge spreads beyond its circle.
constexpr double fringe = 1.0;

} // namespace

RipplePainter::RipplePainter(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void RipplePainter::setAnimationValue(double value)
{
    // Each animation step draws again, even one that repeats the last value, unless this step and
    // the last both lie under the emblem: then the frame would be the same.
    const bool showing = shows(value);
    if (showing || m_showing)
        update();
    m_showing = showing;
    if (value == m_animationValue)
        return;
    m_animationValue = value;
    emit animationValueChanged();
}

void RipplePainter::setCoveredRadius(double radius)
{
    if (radius == m_coveredRadius)
        return;
    m_coveredRadius = radius;
    redraw();
    emit coveredRadiusChanged();
}

bool RipplePainter::shows(double animationValue) const
{
    if (m_coveredRadius <= 0)
        return true;
    // The outer disc is the largest; its soft edge reaches a pixel further.
    return painters::ripple::discs(size(), animationValue)[0].radius + fringe > m_coveredRadius;
}

void RipplePainter::redraw()
{
    m_showing = shows(m_animationValue);
    update();
}

void RipplePainter::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        redraw();
}

QSGNode *RipplePainter::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *)
{
    const QSizeF box = size();
    if (box.isEmpty() || !shows(m_animationValue)) {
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
