// SPDX-License-Identifier: MIT
#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QRect>

class PainterRenderNode;
class QImage;
class QPainter;

//! An item showing a picture drawn with QPainter: drawn once into an image of the item's size in
//! device pixels, which the scene graph then keeps as a texture and only places, fades and transforms.
//! It is drawn again only when its size, its screen's pixel ratio or what it shows changes (`redraw`),
//! and only while it can be seen (visible, and not fully transparent): the screen keeps several pictures
//! out of sight (the emblem's other icons, the QR card's glow), and one that comes into sight after a
//! change is drawn then. One about to fade into sight (`madeAhead`) is drawn out of sight too, so
//! that the first frame of its fade does not wait for it.
//!
//! Qt's painted item draws into a pixmap that it shares with its texture, so every drawing after the
//! first copies the whole image before painting over it; here the image is made, drawn and handed
//! over, never copied.
//!
//! With Qt Quick's software renderer, until the window has presented its first frame, the picture
//! is drawn straight into the frame instead, and its image is made on a frame after that: every
//! image is memory the process touches for the first time, which start-up would otherwise wait for.
class PictureItem : public QQuickItem
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_DISABLE_COPY_MOVE(PictureItem)
    Q_PROPERTY(bool madeAhead READ madeAhead WRITE setMadeAhead NOTIFY madeAheadChanged)
    Q_PROPERTY(bool wholePixels READ wholePixels WRITE setWholePixels NOTIFY wholePixelsChanged)

public:
    explicit PictureItem(QQuickItem *parent = nullptr);

    //! Draws the picture over a transparent image (or an unfilled one, when `opaquePainting`) in the
    //! item's logical coordinates.
    virtual void paint(QPainter *painter) = 0;

    //! The picture as the scene graph shows it: an image of `pixels` device pixels, `ratio` of them to
    //! a logical pixel. By default paint() draws it over a transparent image (or an unfilled one, when
    //! `opaquePainting`); a picture that works out its pixels itself hands them over here instead,
    //! sparing a blank image as large and the copy onto it.
    [[nodiscard]] virtual QImage picture(QSize pixels, qreal ratio);

    //! Drawn while out of sight as well as in it.
    [[nodiscard]] bool madeAhead() const { return m_madeAhead; }
    void setMadeAhead(bool ahead);

    //! The item stands on whole logical pixels wherever it is placed (centred by anchors, say): at a
    //! whole pixel ratio each pixel of the window is one pixel of the image, which the renderer then
    //! copies instead of filtering it, with the same result.
    [[nodiscard]] bool wholePixels() const { return m_wholePixels; }
    void setWholePixels(bool whole);

signals:
    void madeAheadChanged();
    void wholePixelsChanged();

protected:
    //! The parts of the picture's image that the scene graph shows, as rectangles of its pixels that
    //! do not overlap; by default the whole image. A picture that is mostly empty, or partly hidden by
    //! what lies over it, names only the parts that can be seen: a frame that fades it draws those
    //! alone. Parts are shown one image pixel to a device pixel, so give more than one only for a
    //! picture that stands on whole pixels.
    [[nodiscard]] virtual QList<QRect> shownParts(const QImage &image) const;

    //! The window is drawn by Qt Quick's software renderer, with a QPainter on the processor. That
    //! renderer draws again, on each frame, only what lies in the part of the window that changed,
    //! clipping each picture to it. Where that part is more than one rectangle, Qt's raster engine
    //! fills the picture span by span and gives every fill of 96 spans or more to its thread pool,
    //! waiting on this thread until it is done; within one rectangle it copies the rows itself.
    //! Parts that keep a picture's share of a changed area to one rectangle, or to few rows, keep
    //! that fill on this thread.
    [[nodiscard]] bool paintedInSoftware() const;

    //! What the picture shows has changed: it is drawn again before the next frame that shows it.
    void redraw();
    //! The picture covers every pixel of the item: the image has no alpha channel to clear or blend.
    void setOpaquePainting(bool opaque) { m_opaque = opaque; }

    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;

private:
    [[nodiscard]] bool inSight() const { return m_madeAhead || (isVisible() && opacity() > 0); }
    //! Whether this frame draws the picture straight into the window: see the class.
    [[nodiscard]] bool drawsStraight() const;
    QSGNode *drawStraight(PainterRenderNode *node);

    bool m_stale = true;
    bool m_opaque = false;
    bool m_madeAhead = false;
    bool m_wholePixels = false;
};
