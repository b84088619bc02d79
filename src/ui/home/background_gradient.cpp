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
    // Which way the picture is shown now is the node's own kind: no flag of ours to keep in step.
    auto *straight = dynamic_cast<PainterRenderNode *>(oldNode);
    const bool software = window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
    if (!software || m_framePresented || size().isEmpty() || (oldNode && !straight)) {
        if (straight) {
            delete straight;
            oldNode = nullptr;
        }
        return PictureItem::updatePaintNode(oldNode, data);
    }

    if (!straight) {
        straight = new PainterRenderNode(window());
        // Queued: the frame may be presented on the renderer's thread.
        connect(
            window(), &QQuickWindow::frameSwapped, this,
            [this] {
                m_framePresented = true;
                update();
            },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    straight->setPicture(size(), QRectF(QPointF(0, 0), size()),
                         [](QPainter &painter, QSizeF size) { painters::background::paint(painter, size); });
    return straight;
}
