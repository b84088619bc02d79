// SPDX-License-Identifier: MIT
#include "ui/home/background_gradient.h"

#include <QQuickWindow>
#include <QSGRendererInterface>

#include "painters/background_painter.h"
#include "ui/home/painter_render_node.h"

BackgroundGradient::BackgroundGradient(QQuickItem *parent) : PictureItem(parent)
{
    setOpaquePainting(true);
}

void BackgroundGradient::paint(QPainter *painter)
{
    painters::background::paint(*painter, size());
}

QSGNode *BackgroundGradient::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data)
{
    const bool software = window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    if (m_drawsStraight && m_framePresented) {
        delete oldNode;
        oldNode = nullptr;
        m_drawsStraight = false;
    }
    if (!software || m_framePresented || (oldNode && !m_drawsStraight) || size().isEmpty())
        return PictureItem::updatePaintNode(oldNode, data);

    auto *node = static_cast<PainterRenderNode *>(oldNode);
    if (!node) {
        node = new PainterRenderNode(window());
        m_drawsStraight = true;
        // Queued: the frame may be presented on the renderer's thread.
        connect(
            window(), &QQuickWindow::frameSwapped, this,
            [this] {
                m_framePresented = true;
                update();
            },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    node->setPicture(size(), QRectF(QPointF(0, 0), size()),
                     [](QPainter &painter, QSizeF size) { painters::background::paint(painter, size); });
    return node;
}
