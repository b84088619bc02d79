// SPDX-License-Identifier: MIT
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cmath>

#include "painters/background_painter.h"
#include "painters/box_shadow_painter.h"

namespace {

QImage drawn(QSize size, const std::function<void(QPainter &)> &draw)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    draw(painter);
    return image;
}

bool nearColour(QRgb actual, QRgb expected, int tolerance)
{
    return std::abs(qRed(actual) - qRed(expected)) <= tolerance &&
           std::abs(qGreen(actual) - qGreen(expected)) <= tolerance &&
           std::abs(qBlue(actual) - qBlue(expected)) <= tolerance && qAlpha(actual) == qAlpha(expected);
}

QRgb mix(QRgb from, QRgb to, double t)
{
    const auto lerp = [t](int a, int b) {
        return int(std::lround(a + (b - a) * t));
    };
    return qRgb(lerp(qRed(from), qRed(to)), lerp(qGreen(from), qGreen(to)), lerp(qBlue(from), qBlue(to)));
}

} // namespace

//! The home screen's own drawings: the radial background and the glow that stands in for a blurred
//! box shadow.
class TestHomePainters final : public QObject
{
    Q_OBJECT

private slots:
    void backgroundRunsFromTheTopLeftCornerOverTwiceTheShorterSide_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("at");
        QTest::newRow("corner") << QSize(720, 512) << QPoint(0, 0);
        QTest::newRow("far corner, wide") << QSize(720, 512) << QPoint(719, 511);
        QTest::newRow("far corner, tall") << QSize(300, 900) << QPoint(299, 899);
        QTest::newRow("middle of the top edge") << QSize(720, 512) << QPoint(360, 0);
    }

    void backgroundRunsFromTheTopLeftCornerOverTwiceTheShorterSide()
    {
        QFETCH(QSize, size);
        QFETCH(QPoint, at);
        const QImage image = drawn(size, [&](QPainter &p) { painters::background::paint(p, size); });
        const double radius = 2.0 * std::min(size.width(), size.height());
        const double t = std::min(1.0, std::hypot(at.x() + 0.5, at.y() + 0.5) / radius);
        const QRgb expected = mix(0xFF7D5DEC, painters::background::gradientEnd, t);
        QVERIFY2(nearColour(image.pixel(at), expected, 2),
                 qPrintable(QStringLiteral("%1 vs %2").arg(image.pixel(at), 0, 16).arg(expected, 0, 16)));
    }

    void glowIsABlurredDiscOfTheGivenOpacity()
    {
        // The glow disc at its strongest: a circle of 100 px, white at 0.5, blur radius 40.
        const double extent = painters::box_shadow::extent(40);
        QCOMPARE(extent, std::ceil(3 * (40 * 0.57735 + 0.5)));
        const QSizeF canvas(100 + 2 * extent, 100 + 2 * extent);
        const QImage image = drawn(canvas.toSize(), [&](QPainter &p) {
            painters::box_shadow::paint(p, canvas, QSizeF(100, 100), 50, QColor(255, 255, 255, 128), 40);
        });
        const int c = int(canvas.width() / 2);
        // A Gaussian of sigma 23.6 over a disc of radius 50: 89 % at the centre, half at the rim.
        const double sigma = painters::box_shadow::sigmaForBlurRadius(40);
        const int centreAlpha = qAlpha(image.pixel(c, c));
        QVERIFY2(std::abs(centreAlpha - 128 * (1 - std::exp(-50.0 * 50 / (2 * sigma * sigma)))) <= 6,
                 qPrintable(QString::number(centreAlpha)));
        QVERIFY2(std::abs(qAlpha(image.pixel(c + 50, c)) - 128 * 0.45) <= 10,
                 qPrintable(QString::number(qAlpha(image.pixel(c + 50, c)))));
        // Round, fading outwards, gone at the canvas edge.
        QVERIFY(std::abs(qAlpha(image.pixel(c + 60, c)) - qAlpha(image.pixel(c, c + 60))) <= 1);
        int previous = 256;
        for (int x = c; x < image.width(); x += 8) {
            QVERIFY(qAlpha(image.pixel(x, c)) <= previous);
            previous = qAlpha(image.pixel(x, c));
        }
        QVERIFY(qAlpha(image.pixel(0, c)) <= 1);
        QCOMPARE(qRed(image.pixel(c, c)), qAlpha(image.pixel(c, c)));
    }

    void glowImageIsItsPainting_data()
    {
        QTest::addColumn<QSizeF>("box");
        QTest::addColumn<double>("cornerRadius");
        QTest::addColumn<double>("blurRadius");
        QTest::addColumn<double>("opacity");
        // The glow disc's two strengths on the Linux home screen, the QR card's glow at both ends of
        // its change, and a box of fractional size.
        QTest::newRow("disc, strong") << QSizeF(288, 288) << 144.0 << 40.0 << 0.5;
        QTest::newRow("disc, weak") << QSizeF(288, 288) << 144.0 << 10.0 << 0.2;
        QTest::newRow("card, strong") << QSizeF(300, 300) << 28.0 << 40.0 << 0.1;
        QTest::newRow("card, weak") << QSizeF(300, 300) << 28.0 << 10.0 << 1.0;
        QTest::newRow("fractional box") << QSizeF(201.5, 150.3) << 28.0 << 25.0 << 1.0;
    }

    // The image a glow keeps and the painting the first frame shows are the same glow: painting
    // leaves spreading the blur's coarse grid to the painter's filter, apart by a level or two.
    void glowImageIsItsPainting()
    {
        QFETCH(QSizeF, box);
        QFETCH(double, cornerRadius);
        QFETCH(double, blurRadius);
        QFETCH(double, opacity);
        const double extent = painters::box_shadow::extent(blurRadius);
        const QSizeF canvas(box.width() + 2 * extent, box.height() + 2 * extent);
        const QColor color = QColor::fromRgbF(1, 1, 1, float(opacity));
        const QImage image = painters::box_shadow::image(canvas, box, cornerRadius, color, blurRadius);
        QCOMPARE(image.size(), QSize(int(std::ceil(canvas.width())), int(std::ceil(canvas.height()))));
        const QImage painted = drawn(image.size(), [&](QPainter &p) {
            painters::box_shadow::paint(p, canvas, box, cornerRadius, color, blurRadius);
        });
        int largest = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x)
                largest =
                    std::max(largest, std::abs(qAlpha(image.pixel(x, y)) - qAlpha(painted.pixel(x, y))));
        }
        QVERIFY2(largest <= 2, qPrintable(QString::number(largest)));
        // The same glow, not two empty pictures: strongest in the middle.
        const QPoint middle(image.width() / 2, image.height() / 2);
        QVERIFY(qAlpha(image.pixel(middle)) > 10);
        QVERIFY(qAlpha(image.pixel(middle)) > qAlpha(image.pixel(middle.x(), 2)));
    }
};

QTEST_MAIN(TestHomePainters)
#include "tst_home_painters.moc"
