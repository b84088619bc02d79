// SPDX-License-Identifier: MIT
#include "ui/common/box_shadow.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "painters/box_shadow_painter.h"

BoxShadow::BoxShadow(QQuickItem *parent) : PictureItem(parent) {}

void BoxShadow::setBoxWidth(double width)
{
    if (width == m_boxWidth)
        return;
    m_boxWidth = width;
    changed();
}

void BoxShadow::setBoxHeight(double height)
{
    if (height == m_boxHeight)
        return;
    m_boxHeight = height;
    changed();
}

void BoxShadow::setCornerRadius(double radius)
{
    if (radius == m_cornerRadius)
        return;
    m_cornerRadius = radius;
    changed();
}

void BoxShadow::setBlurRadius(double radius)
{
    if (radius == m_blurRadius)
        return;
    m_blurRadius = radius;
    changed();
}

void BoxShadow::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    changed();
}

void BoxShadow::setCoveredRadius(double radius)
{
    if (radius == m_coveredRadius)
        return;
    m_coveredRadius = radius;
    emit coveredRadiusChanged();
    redraw();
}

double BoxShadow::extent() const
{
    return painters::box_shadow::extent(m_blurRadius);
}

void BoxShadow::paint(QPainter *painter)
{
    painters::box_shadow::paint(*painter, size(), QSizeF(m_boxWidth, m_boxHeight), m_cornerRadius, m_color,
                                m_blurRadius);
}

QImage BoxShadow::picture(QSize pixels, qreal ratio)
{
    // At one device pixel to a logical one the shadow's own image is the picture as it stands: made
    // once, not made, drawn onto a second image and copied.
    if (ratio == 1.0) {
        QImage glow = painters::box_shadow::image(size(), QSizeF(m_boxWidth, m_boxHeight), m_cornerRadius,
                                                  m_color, m_blurRadius);
        if (glow.size() == pixels) {
            // The software renderer shows the picture as one part (see shownParts): what the disc
            // hides is left out of the image instead, so the frame beneath it stays as it was.
            if (const QRect hidden = hiddenSquare(glow); !hidden.isEmpty() && paintedInSoftware()) {
                QPainter clear(&glow);
                clear.setCompositionMode(QPainter::CompositionMode_Source);
                clear.fillRect(hidden, Qt::transparent);
            }
            return glow;
        }
    }
    return PictureItem::picture(pixels, ratio);
}

void BoxShadow::changed()
{
    emit shapeChanged();
    redraw();
}

QRect BoxShadow::hiddenSquare(const QImage &image) const
{
    // Parts meet on whole pixels only where image pixels are the window's.
    if (image.devicePixelRatio() != 1.0 || image.format() != QImage::Format_ARGB32_Premultiplied)
        return {};
    const QPointF centre(image.width() / 2.0, image.height() / 2.0);
    const double half = m_coveredRadius / std::sqrt(2.0);
    // Within the image: a disc given for another size may reach past it.
    const int top = std::clamp(int(std::ceil(centre.y() - half)), 0, image.height());
    const int bottom = std::clamp(int(std::floor(centre.y() + half)), 0, image.height());
    const int left = std::clamp(int(std::ceil(centre.x() - half)), 0, image.width());
    const int right = std::clamp(int(std::floor(centre.x() + half)), 0, image.width());
    if (bottom - top < 1 || right - left < 1)
        return {};
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

QList<QRect> BoxShadow::shownParts(const QImage &image) const
{
    if (image.devicePixelRatio() != 1.0 || image.format() != QImage::Format_ARGB32_Premultiplied)
        return PictureItem::shownParts(image);
    // What shows anything, in the rows from `top` to `bottom`: the box of its pixels that are not
    // transparent.
    const auto shown = [&image](int top, int bottom) {
        int left = image.width();
        int right = -1;
        int first = bottom;
        int last = top - 1;
        for (int y = top; y < bottom; ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
            int from = 0;
            while (from < image.width() && qAlpha(row[from]) == 0)
                ++from;
            if (from == image.width())
                continue;
            int to = image.width() - 1;
            while (qAlpha(row[to]) == 0)
                --to;
            left = std::min(left, from);
            right = std::max(right, to);
            first = std::min(first, y);
            last = y;
        }
        return QRect(QPoint(left, first), QPoint(right, last));
    };
    QList<QRect> parts;
    const auto add = [&parts](const QRect &part) {
        if (part.isValid())
            parts << part;
    };
    const QRect hidden = hiddenSquare(image);
    // On the software renderer one part, whose hidden square the image leaves transparent: a ring
    // of parts would make each frame of a fade change four rectangles, and the fills of the
    // background and the emblem beneath them would go to Qt's thread pool (see PictureItem).
    if (hidden.isEmpty() || paintedInSoftware()) {
        add(shown(0, image.height()));
        return parts;
    }
    // Elsewhere every pixel of a part is filled on every frame: the parts are above and below the
    // square inside the covering disc, and on its left and right.
    add(shown(0, hidden.top()));
    const QRect middle = shown(hidden.top(), hidden.bottom() + 1);
    add(QRect(QPoint(middle.left(), middle.top()),
              QPoint(std::min(middle.right(), hidden.left() - 1), middle.bottom())));
    add(QRect(QPoint(std::max(middle.left(), hidden.right() + 1), middle.top()),
              QPoint(middle.right(), middle.bottom())));
    add(shown(hidden.bottom() + 1, image.height()));
    return parts;
}
