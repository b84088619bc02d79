// SPDX-License-Identifier: MIT
#pragma once

#include <QtQml/qqmlregistration.h>

#include "ui/app/picture_item.h"

//! The home screen's radial purple gradient, drawn to the item's size.
//!
//! With the software renderer the first frame draws it straight into the window, as the gradient
//! is the largest picture on screen and its image would be the largest allocation before the
//! first frame (1.4 MB of fresh memory, a tenth of the start-up); the image is drawn once that
//! frame is out, and from then on every frame only copies from it.
// Not final: QML's element wrapper derives from every creatable type.
class BackgroundGradient : public PictureItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(BackgroundGradient)

public:
    explicit BackgroundGradient(QQuickItem *parent = nullptr);

    void paint(QPainter *painter) override;

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    //! Whether a frame has been presented: from then on the picture is an image.
    bool m_framePresented = false;
};
