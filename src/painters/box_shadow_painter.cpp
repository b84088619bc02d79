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

// One box blur of `radius` along each column, zero outside. It walks the rows in order with one
// running sum per column, so memory is read in sequence and the inner loops run across whole rows,
// while each column sees the additions and subtractions of a plain running sum, in its order.
void boxBlurColumns(std::vector<float> &values, int width, int height, int radius, std::vector<float> &source,
                    std::vector<float> &sums)
{
    const float scale = 1.0f / float(2 * radius + 1);
    const std::size_t w = std::size_t(width);
    source.assign(values.begin(), values.end());
    sums.assign(w, 0.0f);
    for (int i = 0; i <= std::min(radius, height - 1); ++i) {
        const float *in = source.data() + std::size_t(i) * w;
        for (std::size_t x = 0; x < w; ++x)
            sums[x] += in[x];
    }
    for (int y = 0; y < height; ++y) {
        float *out = values.data() + std::size_t(y) * w;
        for (std::size_t x = 0; x < w; ++x)
            out[x] = sums[x] * scale;
        const int entering = y + radius + 1;
        const int leaving = y - radius;
        if (entering < height) {
            const float *in = source.data() + std::size_t(entering) * w;
            for (std::size_t x = 0; x < w; ++x)
                sums[x] += in[x];
        }
        if (leaving >= 0) {
            const float *in = source.data() + std::size_t(leaving) * w;
            for (std::size_t x = 0; x < w; ++x)
                sums[x] -= in[x];
        }
    }
}

// Rows are blurred as the columns of the transposed values.
void transpose(const std::vector<float> &from, std::vector<float> &to, int width, int height)
{
    constexpr int block = 32;
    to.resize(from.size());
    for (int y0 = 0; y0 < height; y0 += block) {
        for (int x0 = 0; x0 < width; x0 += block) {
            for (int y = y0; y < std::min(y0 + block, height); ++y) {
                for (int x = x0; x < std::min(x0 + block, width); ++x)
                    to[std::size_t(x) * std::size_t(height) + std::size_t(y)] =
                        from[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            }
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

    // A wide blur leaves nothing finer than a few pixels: it is worked out on a grid `scale` times
    // coarser (sigma at least 4 of its cells) and spread back over the pixels, at a sixteenth of
    // the cost for the pulsing glow.
    const double sigma = sigmaForBlurRadius(blurRadius);
    const int scale = std::clamp(int(sigma / 4.0), 1, 4);
    const int gridWidth = (width + scale - 1) / scale;
    const int gridHeight = (height + scale - 1) / scale;

    QImage shape(gridWidth, gridHeight, QImage::Format_Alpha8);
    shape.fill(0);
    {
        QPainter shapePainter(&shape);
        shapePainter.setRenderHint(QPainter::Antialiasing);
        shapePainter.scale(1.0 / scale, 1.0 / scale);
        const QRectF box(
            QPointF((size.width() - boxSize.width()) / 2, (size.height() - boxSize.height()) / 2), boxSize);
        QPainterPath path;
        path.addRoundedRect(box, cornerRadius, cornerRadius);
        shapePainter.fillPath(path, Qt::black);
    }

    std::vector<float> values(std::size_t(gridWidth) * std::size_t(gridHeight));
    for (int y = 0; y < gridHeight; ++y) {
        const uchar *row = shape.constScanLine(y);
        for (int x = 0; x < gridWidth; ++x)
            values[std::size_t(y) * gridWidth + x] = float(row[x]);
    }
    if (sigma > 0) {
        std::vector<float> transposed;
        std::vector<float> scratch;
        std::vector<float> sums;
        for (const int boxWidth : boxWidthsForSigma(sigma / scale)) {
            const int radius = (boxWidth - 1) / 2;
            if (radius <= 0)
                continue;
            transpose(values, transposed, gridWidth, gridHeight);
            boxBlurColumns(transposed, gridHeight, gridWidth, radius, scratch, sums);
            transpose(transposed, values, gridHeight, gridWidth);
            boxBlurColumns(values, gridWidth, gridHeight, radius, scratch, sums);
        }
    }

    // Pixel x takes the grid at (x + 0.5) / scale - 0.5, between two cells, linearly; across the
    // rows first, then between two of those rows.
    struct Sample
    {
        int from;
        int to;
        float weight;
    };
    const auto samplesFor = [scale](int pixels, int cells) {
        std::vector<Sample> samples(static_cast<std::size_t>(pixels));
        for (int i = 0; i < pixels; ++i) {
            const double at = std::clamp((i + 0.5) / scale - 0.5, 0.0, double(cells - 1));
            const int from = int(at);
            samples[std::size_t(i)] = {from, std::min(from + 1, cells - 1), float(at - from)};
        }
        return samples;
    };
    const std::vector<Sample> columns = samplesFor(width, gridWidth);
    const std::vector<Sample> rows = samplesFor(height, gridHeight);
    std::vector<float> widened(std::size_t(width) * std::size_t(gridHeight));
    for (int y = 0; y < gridHeight; ++y) {
        const float *in = values.data() + std::size_t(y) * std::size_t(gridWidth);
        float *out = widened.data() + std::size_t(y) * std::size_t(width);
        for (int x = 0; x < width; ++x) {
            const Sample &c = columns[std::size_t(x)];
            out[x] = in[c.from] + (in[c.to] - in[c.from]) * c.weight;
        }
    }

    // The glow repaints on every frame of the pulse's transitions: one premultiplied colour per
    // alpha, looked up, instead of a colour built per pixel.
    std::array<QRgb, 256> premultiplied{};
    for (int alpha = 0; alpha < 256; ++alpha)
        premultiplied[std::size_t(alpha)] =
            qPremultiply(qRgba(color.red(), color.green(), color.blue(), alpha));
    QImage glow(width, height, QImage::Format_ARGB32_Premultiplied);
    const float opacity = float(color.alphaF());
    for (int y = 0; y < height; ++y) {
        const Sample &r = rows[std::size_t(y)];
        const float *upper = widened.data() + std::size_t(r.from) * std::size_t(width);
        const float *lower = widened.data() + std::size_t(r.to) * std::size_t(width);
        auto *row = reinterpret_cast<QRgb *>(glow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const float value = upper[x] + (lower[x] - upper[x]) * r.weight;
            // Rounds half away from zero, as lround does, for the non-negative values here.
            const float scaled = std::max(0.0f, value * opacity);
            row[x] = premultiplied[std::size_t(std::min(int(scaled + 0.5f), 255))];
        }
    }
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(width, height)), glow);
}

} // namespace painters::box_shadow
