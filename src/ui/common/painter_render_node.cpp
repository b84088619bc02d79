// SPDX-License-Identifier: MIT
#include "ui/common/painter_render_node.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGRendererInterface>

PainterRenderNode::PainterRenderNode(QQuickWindow *window) : m_window(window) {}

void PainterRenderNode::setPicture(QSizeF size, QRectF bounds, Picture picture)
{
    m_size = size;
    m_bounds = bounds;
    m_picture = std::move(picture);
    markDirty(QSGNode::DirtyMaterial);
}

void PainterRenderNode::render(const RenderState *state)
{
    QSGRendererInterface *renderer = m_window->rendererInterface();
    auto *painter =
        static_cast<QPainter *>(renderer->getResource(m_window, QSGRendererInterface::PainterResource));
    if (!painter || !m_picture)
        return;
    painter->save();
    // The clip is in the window's coordinates: set before the node's transform.
    if (const QRegion *clip = state->clipRegion(); clip && !clip->isEmpty())
        painter->setClipRegion(*clip, Qt::ReplaceClip);
    painter->setTransform(matrix()->toTransform());
    painter->setOpacity(inheritedOpacity());
    m_picture(*painter, m_size);
    painter->restore();
}
