// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <vector>

#include <QSizeF>
#include <QString>

class QPainter;

//! A text as a QR Code symbol: error correction level L, the smallest version that holds it, white
//! modules on a transparent ground inside a 10 px quiet zone, adjacent modules drawn without gaps.
namespace painters::qr_symbol {

//! The symbol's dark modules, row by row; `size` modules on each side.
struct Symbol
{
    int size = 0;
    std::vector<bool> dark;
};

inline constexpr double quietZone = 10.0;

//! The symbol of `text`, or nothing when no version can hold it.
[[nodiscard]] std::optional<Symbol> encode(const QString &text);

//! Draws `symbol` in white into a box of `size`, inside the quiet zone.
void paint(QPainter &painter, QSizeF size, const Symbol &symbol);

} // namespace painters::qr_symbol
