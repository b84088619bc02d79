// SPDX-License-Identifier: MIT
#pragma once

#include <QtQml/qqmlregistration.h>

#include "ui/common/picture_item.h"

//! An emblem of the home screen: a picture on the white disc that the logo, the drop icon and the
//! done icon share. The disc is opaque, so whatever lies beneath it within coverRadius of its centre
//! is never seen: the pictures under the emblem leave that part out.
class EmblemPicture : public PictureItem
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_DISABLE_COPY_MOVE(EmblemPicture)
    Q_PROPERTY(double coverRadius READ coverRadius NOTIFY coverRadiusChanged)

public:
    explicit EmblemPicture(QQuickItem *parent = nullptr);

    //! How far from the centre the disc hides every pixel beneath it: its radius, less its
    //! anti-aliased edge and the pixel the emblem may stand off the pixel grid.
    [[nodiscard]] double coverRadius() const;

signals:
    void coverRadiusChanged();

protected:
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
};
