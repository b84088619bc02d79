// SPDX-License-Identifier: MIT
#pragma once

#include "ui/chrome/icon_painter.h"

//! The glyph of a standard caption button: minimise or close.
class CaptionGlyphPainter : public IconPainter
{
    Q_OBJECT
    QML_ELEMENT
    Q_DISABLE_COPY_MOVE(CaptionGlyphPainter)
    Q_PROPERTY(Glyph glyph READ glyph WRITE setGlyph NOTIFY glyphChanged)

public:
    enum class Glyph
    {
        Minimize,
        Close
    };
    Q_ENUM(Glyph)

    explicit CaptionGlyphPainter(QQuickItem *parent = nullptr);

    [[nodiscard]] Glyph glyph() const { return m_glyph; }
    void setGlyph(Glyph glyph);

    void paint(QPainter *painter) override;

signals:
    void glyphChanged();

private:
    Glyph m_glyph = Glyph::Minimize;
};
