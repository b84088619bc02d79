// SPDX-License-Identifier: MIT
// The installed application icon: each PNG is the emblem at its own size, and the SVG draws the same
// picture in both renderers a desktop uses for icons (Qt's, as in KDE, and librsvg, as in GNOME).
// The Windows program's icon file holds the same pictures.

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSvgRenderer>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "painters/palette.h"

namespace {

const QString themeDir = QStringLiteral(VELMO_ICON_THEME_DIR);
const QString iconName = QStringLiteral(VELMO_APP_ID);

QString pngPath(int side)
{
    return QStringLiteral("%1/%2x%2/apps/%3.png").arg(themeDir).arg(side).arg(iconName);
}

QString svgPath()
{
    return QStringLiteral("%1/scalable/apps/%2.svg").arg(themeDir, iconName);
}

int channelDistance(QRgb a, QRgb b)
{
    return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                     std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
}

QImage premultiplied(const QImage &image)
{
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage renderedByQt(int side)
{
    QSvgRenderer renderer(svgPath());
    if (!renderer.isValid())
        return {};
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter, QRectF(0, 0, side, side));
    return image;
}

QImage renderedByLibrsvg(int side, const QTemporaryDir &scratch)
{
    const QString out = scratch.filePath(QStringLiteral("rsvg-%1.png").arg(side));
    QProcess rsvg;
    rsvg.start(QStringLiteral("rsvg-convert"),
               {QStringLiteral("--width"), QString::number(side), QStringLiteral("--height"),
                QString::number(side), QStringLiteral("--output"), out, svgPath()});
    // A complaint on standard error is a fault too: a desktop would print it on every icon load.
    const bool finished = rsvg.waitForFinished(30000);
    const QByteArray complaints = rsvg.readAllStandardError();
    if (!finished || rsvg.exitStatus() != QProcess::NormalExit || rsvg.exitCode() != 0 ||
        !complaints.isEmpty()) {
        qWarning("rsvg-convert: %s", complaints.constData());
        return {};
    }
    return QImage(out);
}

} // namespace

class TestAppIcons final : public QObject
{
    Q_OBJECT

private slots:
    // Qt's SVG renderer reports what it cannot read as warnings; any warning fails.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void pngShowsTheEmblemAtItsSize_data()
    {
        QTest::addColumn<int>("side");
        for (const int side : {16, 22, 24, 32, 48, 64, 128, 256, 512})
            QTest::addRow("%dpx", side) << side;
    }

    // Where the parts of the emblem are, as fractions of the side: outside the rounded square (a
    // corner), the purple band between the square's edge and the white disc, the disc above the mark,
    // and the mark's middle. A blank, cropped or mis-scaled picture misses at least one of them.
    void pngShowsTheEmblemAtItsSize()
    {
        QFETCH(int, side);
        const QImage icon(pngPath(side));
        QVERIFY2(!icon.isNull(), qPrintable(pngPath(side)));
        QCOMPARE(icon.size(), QSize(side, side));
        QVERIFY(icon.hasAlphaChannel());

        const auto at = [&](double fx, double fy) {
            return icon.pixel(static_cast<int>(fx * side), static_cast<int>(fy * side));
        };
        QCOMPARE(qAlpha(at(0.0, 0.0)), 0);
        QCOMPARE(qAlpha(at(0.999, 0.999)), 0);
        const QRgb purple = painters::brandPurple;
        const QRgb white = painters::opaqueWhite;
        QVERIFY2(channelDistance(at(0.10, 0.5), purple) <= 3, "purple band on the left");
        QVERIFY2(channelDistance(at(0.88, 0.5), purple) <= 3, "purple band on the right");
        QVERIFY2(channelDistance(at(0.5, 0.26), white) <= 3, "white disc above the mark");
        QVERIFY2(channelDistance(at(0.47, 0.58), painters::iconPurple) <= 3, "the mark");
    }

    // At multiples of 16 px the PNG's margin, rounded to whole pixels, is exactly the SVG's; at 22 and
    // 24 px the PNG snaps the square's edges to the pixel grid, which the SVG cannot, on purpose.
    void svgDrawsThePngPicture_data()
    {
        QTest::addColumn<QString>("renderer");
        QTest::addColumn<int>("side");
        for (const char *renderer : {"qt", "librsvg"}) {
            for (const int side : {16, 48, 128, 512})
                QTest::addRow("%s %dpx", renderer, side) << QString::fromLatin1(renderer) << side;
        }
    }

    // Anti-aliasing differs between renderers along edges only: almost every pixel matches closely,
    // and none differs in a way a person would see as another shape or colour.
    void svgDrawsThePngPicture()
    {
        QFETCH(QString, renderer);
        QFETCH(int, side);
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        if (renderer == QLatin1String("librsvg")) {
            QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("rsvg-convert")).isEmpty(),
                     "rsvg-convert (Debian package librsvg2-bin) is needed");
        }
        const QImage fromSvg = premultiplied(
            renderer == QLatin1String("qt") ? renderedByQt(side) : renderedByLibrsvg(side, scratch));
        const QImage png = premultiplied(QImage(pngPath(side)));
        QVERIFY(!fromSvg.isNull());
        QVERIFY(!png.isNull());
        QCOMPARE(fromSvg.size(), png.size());

        qint64 total = 0;
        int apart = 0;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const int d = channelDistance(fromSvg.pixel(x, y), png.pixel(x, y));
                total += d;
                apart += d > 48 ? 1 : 0;
            }
        }
        const double pixels = double(side) * side;
        const double meanDistance = double(total) / pixels;
        const double apartShare = apart / pixels;
        QVERIFY2(meanDistance < 2.0, qPrintable(QStringLiteral("mean distance %1").arg(meanDistance)));
        QVERIFY2(apartShare < 0.01, qPrintable(QStringLiteral("%1% of pixels apart").arg(100 * apartShare)));
    }

    // Windows picks the image of each size it shows (16 px in a title bar, 32 on the desktop, 256 in
    // a large view) from the directory at the top of the file; Qt's reader goes through the same.
    void windowsIconHoldsEachSizeAsItsPng()
    {
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString ico = scratch.filePath(QStringLiteral("velmo.ico"));
        const QList<int> sides{16, 32, 48, 256};
        QStringList arguments{QStringLiteral("--ico"), ico};
        for (const int side : sides)
            arguments << QString::number(side);
        QProcess tool;
        tool.start(QStringLiteral(VELMO_MAKE_ICONS), arguments);
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), 0);

        QFile file(ico);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray header = file.read(6 + 16 * sides.size());
        const auto word = [&](int at) {
            return quint8(header[at]) | quint8(header[at + 1]) << 8;
        };
        QCOMPARE(word(2), 1); // an icon, not a cursor
        QCOMPARE(word(4), int(sides.size()));
        for (int i = 0; i < sides.size(); ++i) {
            const int entry = 6 + 16 * i;
            // The directory writes 256 as 0: a byte holds no more than 255.
            QCOMPARE(quint8(header[entry]), quint8(sides[i] % 256));
            QCOMPARE(word(entry + 6), 32);
        }
        file.close();

        QImageReader reader(ico, "ico");
        QCOMPARE(reader.imageCount(), int(sides.size()));
        for (const int side : sides) {
            const QImage image = premultiplied(reader.read());
            QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
            QCOMPARE(image, premultiplied(QImage(pngPath(side))));
            reader.jumpToNextImage();
        }
    }
};

QTEST_MAIN(TestAppIcons)
#include "tst_app_icons.moc"
