// SPDX-License-Identifier: MIT
#include "ui/home/concentric_discs_node.h"

#include <QSGVertexColorMaterial>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The band over which an edge fades, centred on the circle: one pixel, as anti-aliasing gives.
constexpr double fringe = 0.5;
// How far a side of the polygon may stray inside its circle: at the ripple's most opaque alpha
// (51), a fiftieth of a pixel is one level.
constexpr double maxStray = 0.02;

struct Premultiplied
{
    uchar r;
    uchar g;
    uchar b;
    uchar a;
};

Premultiplied premultiplied(const QColor &color, double coverage)
{
    const double alpha = color.alphaF() * coverage;
    const auto channel = [alpha](int value) {
        return uchar(std::lround(value * alpha));
    };
    return {channel(color.red()), channel(color.green()), channel(color.blue()),
            uchar(std::lround(255 * alpha))};
}

} // namespace

ConcentricDiscsNode::ConcentricDiscsNode()
{
    auto *geometry = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0,
                                     QSGGeometry::UnsignedShortType);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    setGeometry(geometry);
    setFlag(QSGNode::OwnsGeometry);
    setMaterial(new QSGVertexColorMaterial);
    setFlag(QSGNode::OwnsMaterial);
}

int ConcentricDiscsNode::segmentsFor(double radius)
{
    const double outer = radius + fringe;
    const double angle = std::acos(std::max(-1.0, 1.0 - maxStray / outer));
    return std::clamp(int(std::ceil(std::numbers::pi / angle)), 12, 2000);
}

void ConcentricDiscsNode::setDiscs(QPointF centre, std::span<const Disc> discs)
{
    // A disc that shows nothing takes no triangles.
    const auto shows = [](const Disc &disc) {
        return disc.radius > 0 && disc.color.alpha() > 0;
    };
    int vertexCount = 0;
    int indexCount = 0;
    for (const Disc &disc : discs) {
        if (!shows(disc))
            continue;
        const int segments = segmentsFor(disc.radius);
        vertexCount += 1 + 2 * segments;
        indexCount += 9 * segments;
    }

    QSGGeometry *shape = geometry();
    shape->allocate(vertexCount, indexCount);
    QSGGeometry::ColoredPoint2D *vertex = shape->vertexDataAsColoredPoint2D();
    quint16 *index = shape->indexDataAsUShort();
    int first = 0;
    for (const Disc &disc : discs) {
        if (!shows(disc))
            continue;
        const int segments = segmentsFor(disc.radius);
        // Under a pixel wide, the disc covers only part of the pixels it lies on.
        const double inner = std::max(0.0, disc.radius - fringe);
        const Premultiplied full = premultiplied(disc.color, std::min(1.0, disc.radius / fringe));
        const auto set = [&](QPointF at, Premultiplied colour) {
            (vertex++)->set(float(at.x()), float(at.y()), colour.r, colour.g, colour.b, colour.a);
        };
        set(centre, full);
        for (int i = 0; i < segments; ++i) {
            const double angle = 2 * std::numbers::pi * i / segments;
            const QPointF direction(std::cos(angle), std::sin(angle));
            set(centre + direction * inner, full);
            set(centre + direction * (disc.radius + fringe), {0, 0, 0, 0});
        }
        // Vertex first is the centre; segment i has its inner vertex at first + 1 + 2i and its
        // outer one just after.
        for (int i = 0; i < segments; ++i) {
            const int next = (i + 1) % segments;
            const auto innerAt = [&](int k) {
                return quint16(first + 1 + 2 * k);
            };
            const auto outerAt = [&](int k) {
                return quint16(first + 2 + 2 * k);
            };
            for (const quint16 corner : {quint16(first), innerAt(i), innerAt(next), innerAt(i), outerAt(i),
                                         outerAt(next), innerAt(i), outerAt(next), innerAt(next)})
                *index++ = corner;
        }
        first += 1 + 2 * segments;
    }
    markDirty(QSGNode::DirtyGeometry);
}
