// SPDX-License-Identifier: MIT
#include "painters/box_shadow_painter.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace painters::box_shadow {
namespace {

// Three box blurs in a row come within a few percent of a Gaussian blur and cost a fixed amount
// per pixel whatever the radius, which matters while the glow animates.
std::array<int, 3> boxWidthsForSigma(double sigma)
{
    constexpr int passes = 3;
    const double ideal = std::sqrt(12.0 * sigma * sigma / passes + 1.0);
    int lower = int(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const double m = (12.0 * sigma * sigma - passes * lower * lower - 4.0 * passes * lower - 3.0 * passes) /
                     (-4.0 * lower - 4.0);
    const int lowerCount = int(std::lround(m));
    std::array<int, passes> widths{};
    for (int i = 0; i < passes; ++i)
        widths[i] = i < lowerCount ? lower : upper;
    return widths;
}

// One box blur of `radius` along rows (stride 1) or columns (stride = width), zero outside.
void boxBlur(std::vector<float> &values, int width, int height, int radius, bool alongRows)
{
    if (radius <= 0)
        return;
    const int lines = alongRows ? height : width;
    const int length = alongRows ? width : height;
    const int step = alongRows ? 1 : width;
    const float scale = 1.0f / float(2 * radius + 1);
    std::vector<float> line(length);
    for (int l = 0; l < lines; ++l) {
        const int start = alongRows ? l * width : l;
        for (int i = 0; i < length; ++i)
            line[i] = values[start + i * step];
        float sum = 0;
        for (int i = 0; i <= std::min(radius, length - 1); ++i)
            sum += line[i];
        for (int i = 0; i < length; ++i) {
            values[start + i * step] = sum * scale;
            const int entering = i + radius + 1;
            const int leaving = i - radius;
            if (entering < length)
                sum += line[entering];
            if (leaving >= 0)
                sum -= line[leaving];
        }
    }
}

} // namespace

double sigmaForBlurRadius(double blurRadius)
{
    return blurRadius > 0 ? blurRadius * 0.57735 + 0.5 : 0.0;
}

double extent(double blurRadius)
{
    return std::ceil(3.0 * sigmaForBlurRadius(blurRadius));
}

void paint(QPainter &painter, QSizeF size, QSizeF boxSize, double cornerRadius, const QColor &color,
           double blurRadius)
{
    const int width = int(std::ceil(size.width()));
    const int height = int(std::ceil(size.height()));
    if (width <= 0 || height <= 0 || boxSize.isEmpty() || color.alpha() == 0)
        return;

    QImage shape(width, height, QImage::Format_Alpha8);
    shape.fill(0);
    {
        QPainter shapePainter(&shape);
        shapePainter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(
            QPointF((size.width() - boxSize.width()) / 2, (size.height() - boxSize.height()) / 2), boxSize);
        QPainterPath path;
        path.addRoundedRect(box, cornerRadius, cornerRadius);
        shapePainter.fillPath(path, Qt::black);
    }

    std::vector<float> values(std::size_t(width) * std::size_t(height));
    for (int y = 0; y < height; ++y) {
        const uchar *row = shape.constScanLine(y);
        for (int x = 0; x < width; ++x)
            values[std::size_t(y) * width + x] = float(row[x]);
    }
    const double sigma = sigmaForBlurRadius(blurRadius);
    if (sigma > 0) {
        for (const int boxWidth : boxWidthsForSigma(sigma)) {
            const int radius = (boxWidth - 1) / 2;
            boxBlur(values, width, height, radius, true);
            boxBlur(values, width, height, radius, false);
        }
    }

    QImage glow(width, height, QImage::Format_ARGB32_Premultiplied);
    const double opacity = color.alphaF();
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<QRgb *>(glow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int alpha =
                std::clamp(int(std::lround(values[std::size_t(y) * width + x] * opacity)), 0, 255);
            row[x] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), alpha));
        }
    }
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(width, height)), glow);
}

} // namespace painters::box_shadow
