// SPDX-License-Identifier: MIT
#pragma once

#include <QSGRenderNode>
#include <QSizeF>

#include <functional>

class QPainter;
class QQuickWindow;

//! For Qt Quick's software renderer: a picture drawn by a plain drawing function with the renderer's
//! own QPainter, straight into the window's frame. Nothing is rasterised into an image of the
//! item's size first, so a picture that changes on every frame costs only its own drawing.
class PainterRenderNode final : public QSGRenderNode
{
public:
    using Picture = std::function<void(QPainter &, QSizeF)>;

    explicit PainterRenderNode(QQuickWindow *window);

    //! Draws `picture` into a box of `size` from the next frame on; `bounds` (in the box) holds
    //! every pixel it may touch, and only that part of the frame is drawn again.
    void setPicture(QSizeF size, QRectF bounds, Picture picture);
    //! The picture covers every pixel of its bounds: the renderer draws nothing beneath it there.
    void setOpaque(bool opaque) { m_opaque = opaque; }

    void render(const RenderState *state) override;
    void releaseResources() override {}
    [[nodiscard]] StateFlags changedStates() const override { return {}; }
    [[nodiscard]] RenderingFlags flags() const override
    {
        return m_opaque ? RenderingFlags(BoundedRectRendering | OpaqueRendering) : BoundedRectRendering;
    }
    [[nodiscard]] QRectF rect() const override { return m_bounds; }

private:
    QQuickWindow *m_window;
    QSizeF m_size;
    QRectF m_bounds;
    Picture m_picture;
    bool m_opaque = false;
};
