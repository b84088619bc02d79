// SPDX-License-Identifier: MIT
// Draws the application icon into an icon theme's layout, once as PNG per pixel size and once as SVG:
//
//   velmo_make_icons <theme folder> <icon name> <size>...
//
// writes <theme folder>/<size>x<size>/apps/<icon name>.png for each size and
// <theme folder>/scalable/apps/<icon name>.svg.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>

#include <cstdio>
#include <cstdlib>

#include "app_icon_painter.h"

namespace {

// The SVG's own canvas; its natural size at the 96 dpi that SVG renderers assume.
constexpr int svgSide = 512;

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "velmo_make_icons: %s\n", qPrintable(message));
    std::exit(1);
}

QString preparedPath(const QDir &theme, const QString &subfolder, const QString &fileName)
{
    const QString folder = theme.filePath(subfolder);
    if (!QDir().mkpath(folder))
        fail(QStringLiteral("cannot create %1").arg(folder));
    return QDir(folder).filePath(fileName);
}

void writePng(const QString &path, int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painters::app_icon::paint(painter, QSizeF(side, side));
    painter.end();
    if (!image.save(path, "PNG"))
        fail(QStringLiteral("cannot write %1").arg(path));
}

void writeSvg(const QString &path)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&buffer);
    generator.setSize(QSize(svgSide, svgSide));
    generator.setViewBox(QRect(0, 0, svgSide, svgSide));
    generator.setResolution(96);
    generator.setTitle(QStringLiteral("Velmo"));
    generator.setDescription(QStringLiteral("The Velmo application icon"));
    QPainter painter;
    if (!painter.begin(&generator))
        fail(QStringLiteral("cannot draw the SVG"));
    // The generator writes the painter's font into every group it opens. Without an application
    // object that font has no size, and a negative font-size makes SVG renderers complain.
    QFont font;
    font.setPixelSize(16);
    painter.setFont(font);
    painters::app_icon::paint(painter, QSizeF(svgSide, svgSide));
    painter.end();

    // The generator gives the canvas in millimetres, rounded, which renderers read back as 513
    // pixels; the icon's natural size is the canvas in pixels.
    QString svg = QString::fromUtf8(buffer.data());
    static const QRegularExpression canvas(QStringLiteral(R"(<svg width="[^"]*" height="[^"]*")"));
    if (!svg.contains(canvas))
        fail(QStringLiteral("the generated SVG has no canvas size"));
    svg.replace(canvas, QStringLiteral(R"(<svg width="%1" height="%1")").arg(svgSide));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(svg.toUtf8()) < 0)
        fail(QStringLiteral("cannot write %1").arg(path));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc < 4)
        fail(QStringLiteral("usage: velmo_make_icons <theme folder> <icon name> <size>..."));
    const QDir theme(QString::fromLocal8Bit(argv[1]));
    const QString fileBase = QString::fromLocal8Bit(argv[2]);

    for (int i = 3; i < argc; ++i) {
        bool ok = false;
        const int side = QByteArray(argv[i]).toInt(&ok);
        if (!ok || side <= 0)
            fail(QStringLiteral("not a pixel size: %1").arg(QString::fromLocal8Bit(argv[i])));
        const QString subfolder = QStringLiteral("%1x%1/apps").arg(side);
        writePng(preparedPath(theme, subfolder, fileBase + QStringLiteral(".png")), side);
    }
    writeSvg(preparedPath(theme, QStringLiteral("scalable/apps"), fileBase + QStringLiteral(".svg")));
    return 0;
}
