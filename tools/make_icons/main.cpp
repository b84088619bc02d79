// SPDX-License-Identifier: MIT
// Draws the application icon into an icon theme's layout, once as PNG per pixel size and once as SVG,
// or into one Windows icon file holding every size:
//
//   velmo_make_icons <theme folder> <icon name> <size>...
//   velmo_make_icons --ico <file> <size>...
//
// The first writes <theme folder>/<size>x<size>/apps/<icon name>.png for each size and
// <theme folder>/scalable/apps/<icon name>.svg; the second an .ico of one PNG-compressed image per
// size (256 at most, as the format allows), which Windows reads since Vista.

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgGenerator>

#include <cstdio>
#include <cstdlib>
#include <limits>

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

QImage drawnIcon(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painters::app_icon::paint(painter, QSizeF(side, side));
    painter.end();
    return image;
}

void writePng(const QString &path, int side)
{
    if (!drawnIcon(side).save(path, "PNG"))
        fail(QStringLiteral("cannot write %1").arg(path));
}

void appendLittleEndian(QByteArray &bytes, quint32 value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
}

// ICONDIR, then one ICONDIRENTRY per image, then the images; a side of 256 is written as 0.
void writeIco(const QString &path, const QList<int> &sides)
{
    QList<QByteArray> images;
    for (const int side : sides) {
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        if (!drawnIcon(side).save(&png, "PNG"))
            fail(QStringLiteral("cannot draw the %1 px icon").arg(side));
        images << png.data();
    }
    QByteArray ico;
    appendLittleEndian(ico, 0, 2);
    appendLittleEndian(ico, 1, 2);
    appendLittleEndian(ico, quint32(sides.size()), 2);
    quint32 offset = 6 + 16 * quint32(sides.size());
    for (qsizetype i = 0; i < sides.size(); ++i) {
        const quint32 side = sides[i] == 256 ? 0 : quint32(sides[i]);
        appendLittleEndian(ico, side, 1);
        appendLittleEndian(ico, side, 1);
        appendLittleEndian(ico, 0, 1); // no palette
        appendLittleEndian(ico, 0, 1);
        appendLittleEndian(ico, 1, 2);  // colour planes
        appendLittleEndian(ico, 32, 2); // bits per pixel
        appendLittleEndian(ico, quint32(images[i].size()), 4);
        appendLittleEndian(ico, offset, 4);
        offset += quint32(images[i].size());
    }
    for (const QByteArray &image : images)
        ico += image;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(ico) != ico.size())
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

int pixelSize(const char *argument, int largest)
{
    bool ok = false;
    const int side = QByteArray(argument).toInt(&ok);
    if (!ok || side <= 0 || side > largest)
        fail(QStringLiteral("not a pixel size: %1").arg(QString::fromLocal8Bit(argument)));
    return side;
}

int main(int argc, char **argv)
{
    if (argc < 4)
        fail(QStringLiteral("usage: velmo_make_icons <theme folder> <icon name> <size>...\n"
                            "       velmo_make_icons --ico <file> <size>..."));
    if (QByteArray(argv[1]) == "--ico") {
        QList<int> sides;
        for (int i = 3; i < argc; ++i)
            sides << pixelSize(argv[i], 256);
        writeIco(QString::fromLocal8Bit(argv[2]), sides);
        return 0;
    }
    const QDir theme(QString::fromLocal8Bit(argv[1]));
    const QString fileBase = QString::fromLocal8Bit(argv[2]);

    for (int i = 3; i < argc; ++i) {
        const int side = pixelSize(argv[i], std::numeric_limits<int>::max());
        const QString subfolder = QStringLiteral("%1x%1/apps").arg(side);
        writePng(preparedPath(theme, subfolder, fileBase + QStringLiteral(".png")), side);
    }
    writeSvg(preparedPath(theme, QStringLiteral("scalable/apps"), fileBase + QStringLiteral(".svg")));
    return 0;
}
