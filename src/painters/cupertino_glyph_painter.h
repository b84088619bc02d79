// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QSizeF>

class QPainter;

//! The thin-line glyphs the screen shows on Apple platforms (copy, QR code, check mark, error, close),
//! drawn by us in the spirit of the system's own icons; elsewhere the Material Icons font is used.
namespace painters::cupertino_glyph {

enum class Glyph
{
    Copy,      //!< two overlapping rounded squares
    QrCode,    //!< three finder squares and a few modules
    Checkmark, //!< a tick
    Error,     //!< an exclamation mark in a circle
    Close,     //!< a cross
};

//! Draws `glyph` in `color`, centred in the largest square that fits the box.
void paint(QPainter &painter, QSizeF size, Glyph glyph, const QColor &color);

} // namespace painters::cupertino_glyph
