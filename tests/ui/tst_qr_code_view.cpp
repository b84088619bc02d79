// SPDX-License-Identifier: MIT
#include <QImage>
#include <QPainter>
#include <QTest>

#include "painters/qr_symbol_painter.h"
#include "ui/common/qr_code_view.h"

namespace {

//! The error correction level written in the symbol's format information: 1 = L, 0 = M, 3 = Q, 2 = H.
int formatLevel(const painters::qr_symbol::Symbol &symbol)
{
    const auto dark = [&](int x, int y) {
        return symbol.dark[std::size_t(y) * symbol.size + x];
    };
    int bits = 0;
    for (int i = 0; i <= 5; ++i)
        bits |= int(dark(8, i)) << i;
    bits |= int(dark(8, 7)) << 6;
    bits |= int(dark(8, 8)) << 7;
    bits |= int(dark(7, 8)) << 8;
    for (int i = 9; i < 15; ++i)
        bits |= int(dark(14 - i, 8)) << i;
    return (bits ^ 0x5412) >> 13;
}

} // namespace

//! The QR view: level L kept even where a higher level would fit, the smallest version, white
//! modules without gaps inside the quiet zone, and an empty box for a text too long to encode.
class TestQrCodeView final : public QObject
{
    Q_OBJECT

private slots:
    void encodesAtLevelLInTheSmallestVersion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("modules");
        // Byte mode holds 17 bytes in version 1 at level L, 32 in version 2.
        QTest::newRow("17 bytes: version 1") << QString(17, QLatin1Char('x')) << 21;
        QTest::newRow("18 bytes: version 2") << QString(18, QLatin1Char('x')) << 25;
        QTest::newRow("a short link: version 2, room for level M")
            << QStringLiteral("https://tinyurl.ex/ab12") << 25;
        QTest::newRow("empty text") << QString() << 21;
    }

    void encodesAtLevelLInTheSmallestVersion()
    {
        QFETCH(QString, text);
        QFETCH(int, modules);
        const auto symbol = painters::qr_symbol::encode(text);
        QVERIFY(symbol);
        QCOMPARE(symbol->size, modules);
        QCOMPARE(formatLevel(*symbol), 1);
    }

    void drawsWhiteModulesWithoutGapsInsideTheQuietZone()
    {
        const auto symbol = painters::qr_symbol::encode(QStringLiteral("https://tinyurl.ex/ab12"));
        QVERIFY(symbol);
        // 277 px: modules of 10.28 px, so edges fall between pixels.
        const double side = 277;
        const int pixels = int(side);
        QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painters::qr_symbol::paint(painter, QSizeF(side, side), *symbol);
        }
        const double module = (side - 20) / symbol->size;
        const auto centre = [&](int index) {
            return int(10 + (index + 0.5) * module);
        };
        for (int y = 0; y < symbol->size; ++y) {
            for (int x = 0; x < symbol->size; ++x) {
                const bool dark = symbol->dark[std::size_t(y) * symbol->size + x];
                QCOMPARE(image.pixel(centre(x), centre(y)), dark ? 0xFFFFFFFFu : 0x00000000u);
                // Between two dark neighbours every pixel is white: no seam.
                if (dark && x + 1 < symbol->size && symbol->dark[std::size_t(y) * symbol->size + x + 1]) {
                    for (int px = centre(x); px <= centre(x + 1); ++px)
                        QCOMPARE(image.pixel(px, centre(y)), 0xFFFFFFFFu);
                }
                if (dark && y + 1 < symbol->size && symbol->dark[std::size_t(y + 1) * symbol->size + x]) {
                    for (int py = centre(y); py <= centre(y + 1); ++py)
                        QCOMPARE(image.pixel(centre(x), py), 0xFFFFFFFFu);
                }
            }
        }
        // The quiet zone stays clear.
        for (int i = 0; i < pixels; ++i) {
            for (const QPoint p :
                 {QPoint(i, 9), QPoint(9, i), QPoint(i, pixels - 10), QPoint(pixels - 10, i)})
                QCOMPARE(qAlpha(image.pixel(p)), 0);
        }
    }

    // Byte mode at version 40, level L, holds 2,953 bytes: a link's UTF-8, not its characters.
    void theLongestTextIsHeldAndOneByteMoreIsNot_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("modules");
        QTest::newRow("2,953 bytes of ASCII") << QString(2953, QLatin1Char('x')) << 177;
        QTest::newRow("2,954 bytes of ASCII") << QString(2954, QLatin1Char('x')) << 0;
        QTest::newRow("a 1,488-character link of 2,953 bytes")
            << QStringLiteral("https://short.example/x") + QString(1465, QChar(0xE9)) << 177;
        QTest::newRow("a 1,488-character link of 2,954 bytes")
            << QStringLiteral("https://short.example/") + QString(1466, QChar(0xE9)) << 0;
    }

    void theLongestTextIsHeldAndOneByteMoreIsNot()
    {
        QFETCH(QString, text);
        QFETCH(int, modules);
        const auto symbol = painters::qr_symbol::encode(text);
        QCOMPARE(symbol ? symbol->size : 0, modules);
        if (symbol)
            QCOMPARE(formatLevel(*symbol), 1);
        QrCodeView view;
        view.setText(text);
        QCOMPARE(view.modules(), modules);
    }

    void aTextTooLongLeavesAnEmptyBox()
    {
        const QString tooLong(3000, QLatin1Char('x'));
        QVERIFY(!painters::qr_symbol::encode(tooLong));
        QVERIFY(painters::qr_symbol::encode(QString(2953, QLatin1Char('x'))));

        QrCodeView view;
        view.setSize(QSizeF(200, 200));
        view.setText(QStringLiteral("fits"));
        QVERIFY(view.modules() > 0);
        view.setText(tooLong);
        QCOMPARE(view.modules(), 0);
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        view.paint(&painter);
        painter.end();
        QImage empty(200, 200, QImage::Format_ARGB32_Premultiplied);
        empty.fill(Qt::transparent);
        QCOMPARE(image, empty);
    }
};

QTEST_MAIN(TestQrCodeView)
#include "tst_qr_code_view.moc"
