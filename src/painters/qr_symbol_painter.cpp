// SPDX-License-Identifier: MIT
#include "painters/qr_symbol_painter.h"

#include <algorithm>
#include <cmath>

#include <QByteArray>
#include <QPainter>

#include <qrcodegen/qrcodegen.hpp>

namespace painters::qr_symbol {

std::optional<Symbol> encode(const QString &text)
{
    using qrcodegen::QrCode;
    using qrcodegen::QrSegment;
    try {
        const QByteArray utf8 = text.toUtf8();
        // Level L stays L: encodeText would raise the level whenever the version has room for it.
        const QrCode code =
            QrCode::encodeSegments(QrSegment::makeSegments(utf8.constData()), QrCode::Ecc::LOW,
                                   QrCode::MIN_VERSION, QrCode::MAX_VERSION, -1, false);
        Symbol symbol;
        symbol.size = code.getSize();
        symbol.dark.resize(std::size_t(symbol.size) * std::size_t(symbol.size));
        for (int y = 0; y < symbol.size; ++y) {
            for (int x = 0; x < symbol.size; ++x)
                symbol.dark[std::size_t(y) * symbol.size + x] = code.getModule(x, y);
        }
        return symbol;
    } catch (const qrcodegen::data_too_long &) {
        return std::nullopt;
    }
}

void paint(QPainter &painter, QSizeF size, const Symbol &symbol)
{
    const double side = std::min(size.width(), size.height()) - 2 * quietZone;
    if (symbol.size <= 0 || side <= 0)
        return;
    const double module = side / symbol.size;
    // Module edges rounded to whole pixels and shared by neighbours: no hairline gaps between
    // modules, whatever the scale.
    const auto edge = [&](int index) {
        return std::round(quietZone + index * module);
    };
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(Qt::NoPen);
    for (int y = 0; y < symbol.size; ++y) {
        int x = 0;
        while (x < symbol.size) {
            if (!symbol.dark[std::size_t(y) * symbol.size + x]) {
                ++x;
                continue;
            }
            const int runStart = x;
            while (x < symbol.size && symbol.dark[std::size_t(y) * symbol.size + x])
                ++x;
            painter.fillRect(QRectF(QPointF(edge(runStart), edge(y)), QPointF(edge(x), edge(y + 1))),
                             Qt::white);
        }
    }
    painter.restore();
}

} // namespace painters::qr_symbol
