// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QPointF>
#include <QSGGeometryNode>

#include <span>

//! For Qt Quick's hardware renderers (OpenGL and the like): filled discs around one centre, drawn
//! in the order given, as triangles with a colour per vertex. Each edge fades to transparent over
//! one pixel, as an anti-aliased fill does. A disc that changes only rewrites a few hundred
//! vertices; nothing is rasterised.
class ConcentricDiscsNode final : public QSGGeometryNode
{
public:
    struct Disc
    {
        double radius;
        QColor color;
    };

    ConcentricDiscsNode();

    void setDiscs(QPointF centre, std::span<const Disc> discs);

    //! Sides of the polygon that stands for a circle of `radius`: enough that it strays from the
    //! circle by at most a fiftieth of a pixel.
    [[nodiscard]] static int segmentsFor(double radius);
};
