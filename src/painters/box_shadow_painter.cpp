// SPDX-License-Identifier: MIT
#include "painters/box_shadow_painter.h"

#include <QImage>
#include <QPainter>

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

// How much of each cell of a grid a rounded box covers, from 0 to 255: the exact width of the box
// across each of `slices` lines through every row of cells, averaged. The corners are quarter
// ellipses whose radii are the corner radius, held to half the box's width and height, as a rounded
// rectangle path rounds them. Worked out here rather than filled by a painter: exact, with no image
// and no painter of its own for every drawing.
std::vector<float> roundedBoxCoverage(int width, int height, const QRectF &box, double cornerRadius)
{
    constexpr int slices = 16;
    std::vector<float> coverage(std::size_t(width) * std::size_t(height), 0.0f);
    const double rx = std::clamp(cornerRadius, 0.0, box.width() / 2);
    const double ry = std::clamp(cornerRadius, 0.0, box.height() / 2);
    const float perSlice = 255.0f / slices;
    for (int y = 0; y < height; ++y) {
        float *row = coverage.data() + std::size_t(y) * std::size_t(width);
        for (int slice = 0; slice < slices; ++slice) {
            const double at = y + (slice + 0.5) / slices;
            if (at <= box.top() || at >= box.bottom())
                continue;
            // How far into a corner's band the line runs, as a share of the corner's height.
            const double intoCorner =
                ry > 0 ? std::max(box.top() + ry - at, at - (box.bottom() - ry)) / ry : 0.0;
            const double inset =
                intoCorner > 0 ? rx * (1.0 - std::sqrt(std::max(0.0, 1.0 - intoCorner * intoCorner))) : 0.0;
            const double from = std::max(0.0, box.left() + inset);
            const double to = std::min(double(width), box.right() - inset);
            if (from >= to)
                continue;
            const int first = int(from);
            const int last = std::min(width - 1, int(std::ceil(to)) - 1);
            for (int x = first; x <= last; ++x) {
                const double covered = std::min(to, x + 1.0) - std::max(from, double(x));
                row[x] += float(covered) * perSlice;
            }
        }
    }
    return coverage;
}

// The shadow's alpha, from 0 to 255 at full colour, worked out on a grid `scale` times coarser than
// the pixels: a wide blur leaves nothing finer than a few pixels (sigma is at least 4 of its cells),
// at a sixteenth of the cost for the pulsing glow.
struct Grid
{
    int width = 0;
    int height = 0;
    int scale = 1;
    std::vector<float> values;
};

Grid blurredGrid(int width, int height, QSizeF size, QSizeF boxSize, double cornerRadius, double blurRadius)
{
    Grid grid;
    const double sigma = sigmaForBlurRadius(blurRadius);
    grid.scale = std::clamp(int(sigma / 4.0), 1, 4);
    const int scale = grid.scale;
    grid.width = (width + scale - 1) / scale;
    grid.height = (height + scale - 1) / scale;

    const QRectF box(
        QPointF((size.width() - boxSize.width()) / 2 / scale, (size.height() - boxSize.height()) / 2 / scale),
        boxSize / scale);
    grid.values = roundedBoxCoverage(grid.width, grid.height, box, cornerRadius / scale);
    if (sigma > 0) {
        std::vector<float> transposed;
        std::vector<float> scratch;
        std::vector<float> sums;
        for (const int boxWidth : boxWidthsForSigma(sigma / scale)) {
            const int radius = (boxWidth - 1) / 2;
            if (radius <= 0)
                continue;
            transpose(grid.values, transposed, grid.width, grid.height);
            boxBlurColumns(transposed, grid.height, grid.width, radius, scratch, sums);
            transpose(transposed, grid.values, grid.height, grid.width);
            boxBlurColumns(grid.values, grid.width, grid.height, radius, scratch, sums);
        }
    }
    return grid;
}

// One premultiplied colour per alpha, looked up, instead of a colour built per pixel: the glow is
// drawn again on every frame of the pulse's transitions.
std::array<QRgb, 256> premultipliedShades(const QColor &color)
{
    std::array<QRgb, 256> shades{};
    for (int alpha = 0; alpha < 256; ++alpha)
        shades[std::size_t(alpha)] = qPremultiply(qRgba(color.red(), color.green(), color.blue(), alpha));
    return shades;
}

// Rounds half away from zero, as lround does, for the non-negative values here.
QRgb shadeOf(const std::array<QRgb, 256> &shades, float value, float opacity)
{
    const float scaled = std::max(0.0f, value * opacity);
    return shades[std::size_t(std::min(int(scaled + 0.5f), 255))];
}

// The shadow's canvas in whole pixels, or an empty size when there is nothing to draw.
QSize canvasPixels(QSizeF size, QSizeF boxSize, const QColor &color)
{
    const QSize pixels(int(std::ceil(size.width())), int(std::ceil(size.height())));
    return pixels.isEmpty() || boxSize.isEmpty() || color.alpha() == 0 ? QSize() : pixels;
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
    const QSize pixels = canvasPixels(size, boxSize, color);
    if (pixels.isEmpty())
        return;
    const int width = pixels.width();
    const int height = pixels.height();
    // The grid itself, stretched over the pixels by the painter's own linear filter: no image of
    // the full size is made (which the first frame of the home screen would wait for).
    const Grid grid = blurredGrid(width, height, size, boxSize, cornerRadius, blurRadius);
    const std::array<QRgb, 256> shades = premultipliedShades(color);
    const float opacity = float(color.alphaF());
    QImage cells(grid.width, grid.height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < grid.height; ++y) {
        const float *in = grid.values.data() + std::size_t(y) * std::size_t(grid.width);
        auto *row = reinterpret_cast<QRgb *>(cells.scanLine(y));
        for (int x = 0; x < grid.width; ++x)
            row[x] = shadeOf(shades, in[x], opacity);
    }
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipRect(QRectF(0, 0, width, height), Qt::IntersectClip);
    painter.drawImage(QRectF(0, 0, grid.width * grid.scale, grid.height * grid.scale), cells);
    painter.restore();
}

QImage image(QSizeF size, QSizeF boxSize, double cornerRadius, const QColor &color, double blurRadius)
{
    const QSize pixels = canvasPixels(size, boxSize, color);
    if (pixels.isEmpty())
        return {};
    const int width = pixels.width();
    const int height = pixels.height();
    const Grid grid = blurredGrid(width, height, size, boxSize, cornerRadius, blurRadius);

    // Pixel (x, y) takes the grid at ((x, y) + 0.5) / scale - 0.5, between four cells, linearly:
    // between two rows of the grid first, then between two cells of that row. The row in between is
    // one row of the grid, so no picture-sized buffer is made beside the image itself.
    struct Sample
    {
        int from;
        int to;
        float weight;
    };
    const auto samplesFor = [scale = grid.scale](int pixels, int cells) {
        std::vector<Sample> samples(static_cast<std::size_t>(pixels));
        for (int i = 0; i < pixels; ++i) {
            const double at = std::clamp((i + 0.5) / scale - 0.5, 0.0, double(cells - 1));
            const int from = int(at);
            samples[std::size_t(i)] = {from, std::min(from + 1, cells - 1), float(at - from)};
        }
        return samples;
    };
    const std::vector<Sample> columns = samplesFor(width, grid.width);
    const std::vector<Sample> rows = samplesFor(height, grid.height);

    const std::array<QRgb, 256> shades = premultipliedShades(color);
    QImage glow(width, height, QImage::Format_ARGB32_Premultiplied);
    const float opacity = float(color.alphaF());
    std::vector<float> between(static_cast<std::size_t>(grid.width));
    for (int y = 0; y < height; ++y) {
        const Sample &r = rows[std::size_t(y)];
        const float *upper = grid.values.data() + std::size_t(r.from) * std::size_t(grid.width);
        const float *lower = grid.values.data() + std::size_t(r.to) * std::size_t(grid.width);
        for (int x = 0; x < grid.width; ++x)
            between[std::size_t(x)] = upper[x] + (lower[x] - upper[x]) * r.weight;
        auto *row = reinterpret_cast<QRgb *>(glow.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const Sample &c = columns[std::size_t(x)];
            const float value = between[std::size_t(c.from)] +
                                (between[std::size_t(c.to)] - between[std::size_t(c.from)]) * c.weight;
            row[x] = shadeOf(shades, value, opacity);
        }
    }
    return glow;
}

} // namespace painters::box_shadow
