// SPDX-License-Identifier: MIT
#include "ui/common/cupertino_icon.h"

#include <optional>

#include "painters/cupertino_glyph_painter.h"

namespace {

using painters::cupertino_glyph::Glyph;

std::optional<Glyph> glyphNamed(const QString &name)
{
    if (name == QLatin1String("copy"))
        return Glyph::Copy;
    if (name == QLatin1String("qr_code"))
        return Glyph::QrCode;
    if (name == QLatin1String("check"))
        return Glyph::Checkmark;
    if (name == QLatin1String("error"))
        return Glyph::Error;
    if (name == QLatin1String("close"))
        return Glyph::Close;
    return std::nullopt;
}

} // namespace

CupertinoIcon::CupertinoIcon(QQuickItem *parent) : PictureItem(parent) {}

void CupertinoIcon::setName(const QString &name)
{
    if (name == m_name)
        return;
    m_name = name;
    emit nameChanged();
    redraw();
}

void CupertinoIcon::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    emit colorChanged();
    redraw();
}

void CupertinoIcon::paint(QPainter *painter)
{
    if (const auto glyph = glyphNamed(m_name))
        painters::cupertino_glyph::paint(*painter, size(), *glyph, m_color);
}
