// SPDX-License-Identifier: MIT
#include "ui/common/picture_item.h"

#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QQuickWindow>
#include <QSGImageNode>
#include <QSGRendererInterface>
#include <QSGTexture>
#include <QThread>

#include <cmath>
#include <memory>

#include "ui/common/painter_render_node.h"

namespace {

//! The image nodes, one for each part of the picture shown, and the texture they share, which they
//! do not own: a texture replaced after a redraw is deleted only once no node points at it.
class PictureNode final : public QSGNode
{
public:
    explicit PictureNode(QQuickWindow *window) : m_window(window) {}

    ~PictureNode() override
    {
        // The image nodes go before the texture they show.
        removeAllChildNodes();
        qDeleteAll(m_parts);
    }

    //! Shows `parts` of `texture` (rectangles of its pixels), each at its place when the whole
    //! texture fills a box of `box` logical pixels.
    void show(std::unique_ptr<QSGTexture> texture, const QList<QRect> &parts, QSizeF box)
    {
        const qreal sx = box.width() / texture->textureSize().width();
        const qreal sy = box.height() / texture->textureSize().height();
        while (m_parts.size() > parts.size()) {
            QSGImageNode *part = m_parts.takeLast();
            removeChildNode(part);
            delete part;
        }
        for (qsizetype i = 0; i < parts.size(); ++i) {
            // A new part joins the node only once it has its texture: the software renderer reads
            // the texture of every image node it is told of.
            const bool added = i >= m_parts.size();
            QSGImageNode *node = added ? m_window->createImageNode() : m_parts.at(i);
            if (added)
                node->setOwnsTexture(false);
            node->setTexture(texture.get());
            node->setSourceRect(QRectF(parts.at(i)));
            const QRectF part = QRectF(parts.at(i));
            node->setRect(QRectF(part.x() * sx, part.y() * sy, part.width() * sx, part.height() * sy));
            if (added) {
                appendChildNode(node);
                m_parts << node;
            }
        }
        m_texture = std::move(texture);
    }

    [[nodiscard]] qsizetype partCount() const { return m_parts.size(); }

    void setFiltering(QSGTexture::Filtering filtering)
    {
        for (QSGImageNode *part : std::as_const(m_parts))
            part->setFiltering(filtering);
    }

private:
    QQuickWindow *m_window;
    QList<QSGImageNode *> m_parts;
    std::unique_ptr<QSGTexture> m_texture;
};

//! Set on a window once it has presented a frame: from then on its pictures are images.
constexpr char framePresented[] = "_velmo_framePresented";

} // namespace

PictureItem::PictureItem(QQuickItem *parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents);
}

void PictureItem::setMadeAhead(bool ahead)
{
    if (ahead == m_madeAhead)
        return;
    m_madeAhead = ahead;
    if (ahead && m_stale)
        update();
    emit madeAheadChanged();
}

void PictureItem::setWholePixels(bool whole)
{
    if (whole == m_wholePixels)
        return;
    m_wholePixels = whole;
    update();
    emit wholePixelsChanged();
}

void PictureItem::redraw()
{
    m_stale = true;
    update();
}

QImage PictureItem::picture(QSize pixels, qreal ratio)
{
    QImage image(pixels, m_opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    if (!m_opaque)
        image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, antialiasing());
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth());
    paint(&painter);
    return image;
}

bool PictureItem::paintedInSoftware() const
{
    const QQuickWindow *shown = window();
    return shown && shown->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
}

bool PictureItem::drawsStraight() const
{
    // The drawing runs in the renderer's pass, so only where that pass runs on this item's thread
    // (Qt's software render loop does).
    return paintedInSoftware() && QThread::currentThread() == thread() &&
           !window()->property(framePresented).toBool();
}

QSGNode *PictureItem::drawStraight(PainterRenderNode *node)
{
    if (!node) {
        node = new PainterRenderNode(window());
        // Queued: the frame may be presented on the renderer's thread.
        connect(
            window(), &QQuickWindow::frameSwapped, this,
            [this] {
                if (QQuickWindow *shown = window())
                    shown->setProperty(framePresented, true);
                redraw();
            },
            Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
    }
    node->setOpaque(m_opaque);
    node->setPicture(size(), QRectF(QPointF(0, 0), size()),
                     [item = QPointer<PictureItem>(this)](QPainter &painter, QSizeF /*size*/) {
                         if (!item)
                             return;
                         painter.setRenderHint(QPainter::Antialiasing, item->antialiasing());
                         painter.setRenderHint(QPainter::SmoothPixmapTransform, item->smooth());
                         item->paint(&painter);
                     });
    // The image is still to be drawn when the first frame is out.
    m_stale = true;
    return node;
}

QSGNode *PictureItem::updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData * /*data*/)
{
    // Whole device pixels covering the item, as Qt's painted item sizes its image: the picture is
    // shown at one image pixel per device pixel, never stretched to a fractional width.
    const qreal ratio = window()->effectiveDevicePixelRatio();
    const QSize logical = QRectF(QPointF(0, 0), size()).toAlignedRect().size();
    const QSize pixels = (QSizeF(logical) * ratio).toSize();
    if (pixels.isEmpty()) {
        delete oldNode;
        m_stale = true;
        return nullptr;
    }
    // A picture that has its image keeps it.
    auto *straight = dynamic_cast<PainterRenderNode *>(oldNode);
    if ((!oldNode || straight) && drawsStraight())
        return drawStraight(straight);
    if (straight) {
        delete straight;
        oldNode = nullptr;
    }
    auto *node = static_cast<PictureNode *>(oldNode);
    // Out of sight the scene graph draws nothing of it: a picture kept from before stays as it was,
    // and a change waits until the item comes into sight.
    if (!inSight())
        return node;
    if (!node || m_stale) {
        const QImage image = picture(pixels, ratio);
        const QList<QRect> parts = shownParts(image);
        // Parts of another number make a node of their own: the software renderer draws no image
        // node added to one already in the scene.
        if (node && node->partCount() != parts.size()) {
            delete node;
            node = nullptr;
        }
        if (!node)
            node = new PictureNode(window());
        node->show(std::unique_ptr<QSGTexture>(window()->createTextureFromImage(
                       image, m_opaque ? QQuickWindow::CreateTextureOptions()
                                       : QQuickWindow::TextureHasAlphaChannel)),
                   parts, QSizeF(logical));
        m_stale = false;
    }
    const bool copied = !smooth() || (m_wholePixels && ratio == std::round(ratio));
    node->setFiltering(copied ? QSGTexture::Nearest : QSGTexture::Linear);
    return node;
}

QList<QRect> PictureItem::shownParts(const QImage &image) const
{
    return {image.rect()};
}

void PictureItem::geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.size() != oldGeometry.size())
        redraw();
}

void PictureItem::itemChange(ItemChange change, const ItemChangeData &value)
{
    QQuickItem::itemChange(change, value);
    const bool cameIntoSight = (change == ItemVisibleHasChanged && value.boolValue) ||
                               (change == ItemOpacityHasChanged && value.realValue > 0);
    if (change == ItemDevicePixelRatioHasChanged)
        redraw();
    else if (cameIntoSight && m_stale)
        update();
}
