// SPDX-License-Identifier: MIT
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTest>

#include <cmath>
#include <functional>
#include <map>
#include <vector>

#include "painters/done_icon_painter.h"
#include "painters/drop_icon_painter.h"
#include "painters/icon_disc.h"
#include "painters/menu_glyph_painter.h"
#include "painters/ripple_painter.h"
#include "painters/tooltip_painter.h"
#include "painters/velmo_logo_painter.h"

namespace {

using Paint = std::function<void(QPainter &, QSizeF)>;

// Maps a short name to a paint call of one common shape, so tests can carry the name in a data row
// and look the call up here. Looking up a missing name with at() throws std::out_of_range. Each
// entry added here is also picked up by emptyBoxDrawsNothing_data, which walks the whole map.
const std::map<QString, Paint> &paintersByName()
{
    // Built on the first call and kept, so the returned reference stays valid for the rest of the
    // run. Ripple and menu take a third argument, which their lambdas fix at 0.4 and white to fit
    // the common signature.
    static const std::map<QString, Paint> painters{
        {QStringLiteral("logo"), painters::velmo_logo::paint},
        {QStringLiteral("drop"), painters::drop_icon::paint},
        {QStringLiteral("done"), painters::done_icon::paint},
        {QStringLiteral("tooltip"), painters::tooltip::paint},
        {QStringLiteral("ripple"),
         [](QPainter &p, QSizeF s) {
             painters::ripple::paint(p, s, 0.4);
         }},
        {QStringLiteral("menu"),
         [](QPainter &p, QSizeF s) {
             painters::menu_glyph::paint(p, s, Qt::white);
         }},
    };
    return painters;
}

//! Paints `box` into a transparent image of `imageSize`, the way an item of that size would show it.
QImage render(const Paint &paint, QSize imageSize, QSizeF box)
{
    // A new QImage has uninitialised pixels, so without the fill below the checks for untouched
    // pixels would read garbage.
    QImage image(imageSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, box);
    // Painting has to be finished before the image is handed back, since the painter still refers
    // to it until then.
    painter.end();
    return image;
}

// Uses the same side for image and box, so a fraction f of the box lies at pixel f * side on both
// axes.
QImage renderSquare(const QString &name, int side)
{
    return render(paintersByName().at(name), QSize(side, side), QSizeF(side, side));
}

// One step of a drawing table: points are fractions of the box width (x) and height (y).
enum class Cmd
{
    Move,
    Line,
    Cubic,
    Close
};
// Move and Line fill only the end point, Cubic fills both control points as well, and Close uses
// no point at all. The defaults let the helpers below leave out what a command does not need.
struct Step
{
    Cmd cmd;
    QPointF c1{};
    QPointF c2{};
    QPointF end{};
};
Step move(double x, double y)
{
    return {Cmd::Move, {}, {}, {x, y}};
}
Step line(double x, double y)
{
    return {Cmd::Line, {}, {}, {x, y}};
}
Step cubic(double x1, double y1, double x2, double y2, double x, double y)
{
    return {Cmd::Cubic, {x1, y1}, {x2, y2}, {x, y}};
}
Step close()
{
    return {Cmd::Close};
}

// One entry as QPainterPath stores it, which is not one entry per Step: a cubic takes three, and a
// close takes one or none.
struct Element
{
    QPainterPath::ElementType type;
    QPointF point;
};

//! The elements a path drawn from `table` in a box of `size` consists of. A close adds a line back
//! to the start only when the contour is not already there.
std::vector<Element> expectedElements(const std::vector<Step> &table, QSizeF size)
{
    // Each axis is scaled by its own side. In a 300 x 120 box the point (0.5, 0.25) becomes (150,
    // 30), so a path that used one side for both axes would not match.
    const auto scale = [size](QPointF f) {
        return QPointF(f.x() * size.width(), f.y() * size.height());
    };
    std::vector<Element> out;
    // The start of the open contour is kept apart from the current point, because a close has to
    // return to it after any number of lines and curves.
    QPointF start;
    QPointF current;
    for (const Step &step : table) {
        switch (step.cmd) {
        case Cmd::Move:
            start = current = scale(step.end);
            out.push_back({QPainterPath::MoveToElement, current});
            break;
        case Cmd::Line:
            current = scale(step.end);
            out.push_back({QPainterPath::LineToElement, current});
            break;
        case Cmd::Cubic:
            current = scale(step.end);
            // Qt marks only the first control point as CurveToElement; the second control point
            // and the end point both follow as CurveToDataElement. The order matters, as the
            // comparison goes index by index.
            out.push_back({QPainterPath::CurveToElement, scale(step.c1)});
            out.push_back({QPainterPath::CurveToDataElement, scale(step.c2)});
            out.push_back({QPainterPath::CurveToDataElement, current});
            break;
        case Cmd::Close:
            // In the tables below each closed contour already ends on its own start, so this adds
            // nothing for them. A contour that stopped short would gain one LineTo here.
            if (current != start)
                out.push_back({QPainterPath::LineToElement, start});
            current = start;
            break;
        }
    }
    return out;
}

// A failed check returns from this helper only, not from the test that called it, though the test
// is still marked as failed. Callers should therefore do nothing afterwards that relies on the
// paths being equal.
void compareElements(const QPainterPath &path, const std::vector<Element> &expected)
{
    // Must come first: the loop runs over the path's count and indexes the expected list with it,
    // so a longer path would read past the end.
    QCOMPARE(path.elementCount(), int(expected.size()));
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        // The tolerance only absorbs rounding in the multiplication. A change of one in the
        // seventh decimal of a table moves a point by 0.00001 in a 100-pixel box, which is still
        // ten thousand times too much to pass.
        if (e.type != expected[i].type || std::abs(e.x - expected[i].point.x()) > 1e-9 ||
            std::abs(e.y - expected[i].point.y()) > 1e-9) {
            QFAIL(qPrintable(QStringLiteral("element %1: type %2 at (%3, %4), expected type %5 at (%6, %7)")
                                 .arg(i)
                                 .arg(e.type)
                                 .arg(e.x, 0, 'g', 12)
                                 .arg(e.y, 0, 'g', 12)
                                 .arg(expected[i].type)
                                 .arg(expected[i].point.x(), 0, 'g', 12)
                                 .arg(expected[i].point.y(), 0, 'g', 12)));
        }
    }
}

// Runs from the upper left corner along the zigzag to the upper right one, down the right side,
// round the bottom and back up the left. The last curve ends exactly on the first point, so the
// close adds no element: 1 move, 8 lines and 16 cubics give 57 elements.
const std::vector<Step> logoTable{
    move(0.236502, 0.318866),
    line(0.37393, 0.35569),
    line(0.45338, 0.43514),
    line(0.4992533, 0.38927),
    line(0.5451267, 0.4351467),
    line(0.6245867, 0.3556867),
    line(0.7620033, 0.318866),
    cubic(0.77125, 0.35337, 0.77361, 0.38936, 0.7689467, 0.4247767),
    cubic(0.7642833, 0.4601933, 0.75269, 0.4943433, 0.73483, 0.52528),
    cubic(0.72255, 0.54655, 0.7074733, 0.56601, 0.69004, 0.5831667),
    cubic(0.6821167, 0.5909633, 0.6737033, 0.5982833, 0.66485, 0.6050767),
    cubic(0.65158, 0.61526, 0.6374333, 0.62417, 0.6225967, 0.63172),
    line(0.6690633, 0.6781867),
    cubic(0.6467633, 0.7004867, 0.62029, 0.7181767, 0.5911533, 0.7302467),
    cubic(0.5620167, 0.7423133, 0.53079, 0.7485267, 0.4992533, 0.7485267),
    cubic(0.4677167, 0.7485267, 0.4364867, 0.7423133, 0.4073533, 0.7302467),
    cubic(0.3782167, 0.7181767, 0.3517433, 0.7004867, 0.329442, 0.6781867),
    line(0.37591, 0.63172),
    cubic(0.3610733, 0.62417, 0.3469267, 0.61526, 0.3336567, 0.6050767),
    cubic(0.328344, 0.601, 0.3231907, 0.5967333, 0.3182063, 0.59229),
    cubic(0.3144977, 0.5889833, 0.3108823, 0.5855767, 0.3073647, 0.5820733),
    cubic(0.3072117, 0.5819233, 0.3070583, 0.58177, 0.3069057, 0.5816167),
    cubic(0.2901323, 0.5648433, 0.2755883, 0.54591, 0.263677, 0.52528),
    cubic(0.2458157, 0.4943433, 0.234223, 0.4601933, 0.2295603, 0.4247767),
    cubic(0.2248977, 0.38936, 0.2272563, 0.35337, 0.236502, 0.318866),
    close(),
};

// Four arms, each a sixth of the box long, from 0.5 to 0.3333333 or 0.6666667. The left arm is a
// single open line, while the other three are drawn out and back and then closed. The closes add
// nothing, which leaves 11 elements.
const std::vector<Step> dropTable{
    move(0.5, 0.5), line(0.3333333, 0.5), move(0.5, 0.3333333), line(0.5, 0.5), line(0.5, 0.3333333),
    close(),        move(0.5, 0.5),       line(0.5, 0.6666667), line(0.5, 0.5), close(),
    move(0.5, 0.5), line(0.6666667, 0.5), line(0.5, 0.5),       close(),
};

// An open stroke of three points with no close. Filling such a path would join its ends
// implicitly, which is why tickEndsAndNoFill looks inside the triangle.
const std::vector<Step> doneTable{
    move(0.3055567, 0.5277767),
    line(0.4166667, 0.63889),
    line(0.6944467, 0.36111),
};

// These colours are in QRgb order, alpha first, and are compared whole with what QImage::pixel
// returns, so an opaque colour matches only where coverage is complete.
constexpr QRgb transparent = 0x00000000;
// The painted-icon purple, one step of blue below the brand purple 0xFF7D5DEC.
constexpr QRgb markPurple = 0xFF7D5DEB;
// Used only to show that the mark does not have this colour.
constexpr QRgb brandPurple = 0xFF7D5DEC;
constexpr QRgb white = 0xFFFFFFFF;

} // namespace

//! The painted pictures: exact shapes from their tables, exact colours, sizes that follow the box as
//! each picture says, and nothing drawn for an empty box.
class TestPainters final : public QObject
{
    Q_OBJECT

private slots:
    // Three pictures in two shapes make six rows. The square box cannot tell width from height, so
    // the 300 x 120 one is what exposes swapped or shared axes.
    void pathsFollowTheirTables_data()
    {
        QTest::addColumn<QString>("painter");
        QTest::addColumn<QSizeF>("size");
        for (const QString &name : {QStringLiteral("logo"), QStringLiteral("drop"), QStringLiteral("done")}) {
            QTest::addRow("%s square", qPrintable(name)) << name << QSizeF(100, 100);
            QTest::addRow("%s wide", qPrintable(name)) << name << QSizeF(300, 120);
        }
    }

    void pathsFollowTheirTables()
    {
        QFETCH(QString, painter);
        QFETCH(QSizeF, size);
        if (painter == QLatin1String("logo")) {
            const QPainterPath path = painters::velmo_logo::markPath(size);
            // A QPainterPath starts with the odd-even rule, so the winding rule is there only if
            // markPath sets it.
            QCOMPARE(path.fillRule(), Qt::WindingFill);
            compareElements(path, expectedElements(logoTable, size));
        } else if (painter == QLatin1String("drop")) {
            compareElements(painters::drop_icon::glyphPath(size), expectedElements(dropTable, size));
        } else {
            // Takes whatever is neither logo nor drop, so a fourth name in the data table needs
            // its own branch or it would be compared with the tick.
            compareElements(painters::done_icon::glyphPath(size), expectedElements(doneTable, size));
        }
    }

    // A 1000-pixel box puts the disc's edge 1.35 pixels inside each side: a disc of radius 0.5 W would
    // cover the outermost pixels, and one without anti-aliasing would have no partly covered pixels.
    void discFillsTheBoxFromItsWidth_data()
    {
        QTest::addColumn<QString>("painter");
        QTest::newRow("logo") << QStringLiteral("logo");
        QTest::newRow("drop") << QStringLiteral("drop");
        QTest::newRow("done") << QStringLiteral("done");
    }

    void discFillsTheBoxFromItsWidth()
    {
        QFETCH(QString, painter);
        const QImage image = renderSquare(painter, 1000);

        // Above all three glyphs, the highest of which begins near y 305, yet well inside the
        // disc, so one point serves every picture.
        QCOMPARE(image.pixel(500, 150), white);
        // With the edge at 1.35, pixel 0 is wholly outside and pixel 2 wholly inside. On the far
        // side the edge is at 998.65, so pixel 997 is full and pixel 998 about 65% covered, which
        // gives the rim an alpha near 166.
        for (const QPoint edge : {QPoint(0, 500), QPoint(999, 500), QPoint(500, 0), QPoint(500, 999)})
            QCOMPARE(image.pixel(edge), transparent);
        for (const QPoint inside : {QPoint(2, 500), QPoint(997, 500), QPoint(500, 2), QPoint(500, 997)})
            QCOMPARE(image.pixel(inside), white);
        const int rimAlpha = qAlpha(image.pixel(998, 500));
        QVERIFY2(rimAlpha > 0 && rimAlpha < 255, qPrintable(QString::number(rimAlpha)));

        // Nothing, the glyph included, lies outside the disc.
        const double r = painters::icon_disc::radius(QSizeF(1000, 1000));
        // Distances are taken from pixel centres, hence the 0.5. The extra 1 in the limit exceeds
        // half a pixel's diagonal, about 0.71, so a pixel that the anti-aliased edge merely
        // touches is not reported.
        for (int y = 0; y < 1000; ++y)
            for (int x = 0; x < 1000; ++x)
                if (std::hypot(x + 0.5 - 500, y + 0.5 - 500) > r + 1 && image.pixel(x, y) != transparent)
                    QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) drawn outside the disc").arg(x).arg(y)));
    }

    void logoMarkIsTheIconPurple()
    {
        const QImage image = renderSquare(QStringLiteral("logo"), 1000);
        QCOMPARE(image.pixel(500, 600), markPurple);
        QVERIFY(image.pixel(500, 600) != brandPurple);
        // Lowest point at 0.7485267 H, upper corners at 0.318866 H just right of x 0.2365 W.
        QCOMPARE(image.pixel(500, 746), markPurple);
        // Together with the pixel at 746 this brackets the lowest point at 748.5, leaving a pixel
        // or two on each side for the blended edge.
        QCOMPARE(image.pixel(500, 751), white);
        // The top edge slopes down from the corner and has reached about y 336 at x 300, so 345
        // lies in the mark and 326 above it. The pair at x 700 checks the mirrored slope.
        QCOMPARE(image.pixel(300, 345), markPurple);
        QCOMPARE(image.pixel(300, 326), white);
        QCOMPARE(image.pixel(700, 345), markPurple);
        QCOMPARE(image.pixel(700, 326), white);
        // The zigzag rises to a point in the middle of the top edge.
        QCOMPARE(image.pixel(499, 392), markPurple);
        QCOMPARE(image.pixel(499, 385), white);
        // Just above the left notch of the zigzag, whose bottom is at about (453, 435), so the
        // disc must show through here.
        QCOMPARE(image.pixel(453, 430), white);
    }

    void wideBoxStretchesTheGlyphButNotTheDisc()
    {
        // Serves as both image size and box. A box twice as wide as high gives different results
        // for lengths taken from the width and from the height.
        const QSize wide(800, 400);
        const QImage logo = render(paintersByName().at(QStringLiteral("logo")), wide, wide);
        // The disc's radius (398.9) follows the width, so it overflows the 400-high box.
        QCOMPARE(logo.pixel(400, 0), white);
        QCOMPARE(logo.pixel(400, 399), white);
        // The disc's left edge is at 400 - 398.9 = 1.1, so column 2 is full and column 0 empty.
        // The corner is about 447 from the centre and stays clear as well.
        QCOMPARE(logo.pixel(2, 200), white);
        QCOMPARE(logo.pixel(0, 200), transparent);
        QCOMPARE(logo.pixel(0, 0), transparent);
        // The mark keeps its fractions of each side.
        QCOMPARE(logo.pixel(400, 297), markPurple);
        // The lowest point is now at 0.7485267 * 400 = 299.4, between the two rows probed.
        QCOMPARE(logo.pixel(400, 302), white);
        QCOMPARE(logo.pixel(240, 138), markPurple);
        QCOMPARE(logo.pixel(240, 130), white);

        // The plus sign's stroke is 0.0555 of the width (44.4) both ways, arms at a sixth of each side.
        const QImage drop = render(paintersByName().at(QStringLiteral("drop")), wide, wide);
        // Half the stroke is 22.2, so the upright bar starts at x 377.8 and the level one at y
        // 177.8; each probe inside has a partner just outside.
        QCOMPARE(drop.pixel(380, 160), markPurple);
        QCOMPARE(drop.pixel(300, 180), markPurple);
        QCOMPARE(drop.pixel(375, 160), white);
        QCOMPARE(drop.pixel(300, 175), white);
        // The left arm ends at 266.7 and its round cap reaches 22.2 further, to 244.4. The upper
        // arm ends at 133.3 and its cap at 111.1, so arm length follows each side while the cap
        // follows the width.
        QCOMPARE(drop.pixel(250, 200), markPurple);
        QCOMPARE(drop.pixel(241, 200), white);
        QCOMPARE(drop.pixel(400, 115), markPurple);
        QCOMPARE(drop.pixel(400, 108), white);
    }

    // At 360 the pen is 20.00004 wide: bars from 120 to 240 with round ends reaching 10 beyond.
    void plusSignArms()
    {
        const QImage image = renderSquare(QStringLiteral("drop"), 360);
        // Covers the centre, a point inside each of the four caps, and points near both edges of
        // the bars. The bars fill rows and columns 170 to 189.
        const QList<QPoint> purple{{180, 180}, {115, 180}, {245, 180}, {180, 115}, {180, 245},
                                   {150, 171}, {150, 188}, {171, 150}, {188, 210}};
        // Points just past the caps, just beside the bars, and in two of the corners between the
        // arms, where a filled outline would show.
        const QList<QPoint> clear{{105, 180}, {254, 180}, {180, 105}, {180, 254}, {150, 168},
                                  {150, 191}, {168, 150}, {191, 210}, {150, 150}, {210, 210}};
        for (const QPoint p : purple)
            QVERIFY2(image.pixel(p) == markPurple, qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        for (const QPoint p : clear)
            QVERIFY2(image.pixel(p) == white, qPrintable(QStringLiteral("%1,%2").arg(p.x()).arg(p.y())));
        // Stroke width across the left arm: 20 rows differ from the disc's white.
        int rows = 0;
        // Counts partly covered rows too, so the exact 20 also shows that the edges fall on pixel
        // boundaries: a bar shifted by half a pixel would touch 21 rows.
        for (int y = 150; y < 210; ++y)
            rows += image.pixel(150, y) != white;
        QCOMPARE(rows, 20);
    }

    void tickEndsAndNoFill()
    {
        const QImage image = renderSquare(QStringLiteral("done"), 360);
        // The table's points come to about (110, 190), (150, 230) and (250, 130) at this size.
        const QPointF start(0.3055567 * 360, 0.5277767 * 360);
        const QPointF corner(0.4166667 * 360, 0.63889 * 360);
        const QPointF end(0.6944467 * 360, 0.36111 * 360);
        const auto pixelAt = [&](QPointF p) {
            return image.pixel(int(std::floor(p.x())), int(std::floor(p.y())));
        };
        // Continues the line from one point through the tip by a distance in pixels. From the
        // corner through the start, 7 gives about (105, 185). The two points must differ, as the
        // length is a divisor.
        const auto beyond = [](QPointF from, QPointF tip, double distance) {
            const QLineF line(from, tip);
            return tip + (tip - from) * (distance / line.length());
        };
        QCOMPARE(pixelAt(start), markPurple);
        QCOMPARE(pixelAt(corner), markPurple);
        QCOMPARE(pixelAt(end), markPurple);
        // Round caps reach half the pen (10) beyond each end, and no further.
        QCOMPARE(pixelAt(beyond(corner, start, 7)), markPurple);
        // Three pixels past the cap's edge, enough to keep clear of its blended rim.
        QCOMPARE(pixelAt(beyond(corner, start, 13)), white);
        QCOMPARE(pixelAt(beyond(corner, end, 7)), markPurple);
        QCOMPARE(pixelAt(beyond(corner, end, 13)), white);
        // The triangle the tick outlines stays white: its incentre is 22.9 from every side.
        const double a = QLineF(corner, end).length();
        const double b = QLineF(start, end).length();
        const double c = QLineF(start, corner).length();
        const QPointF incentre = (start * a + corner * b + end * c) / (a + b + c);
        QCOMPARE(pixelAt(incentre), white);
    }

    void glyphPenHeldInSinglePrecision()
    {
        // The height of 10 must have no influence, as the pen follows the width alone.
        const QPen pen = painters::icon_disc::glyphPen(QSizeF(1000, 10));
        QCOMPARE(pen.widthF(), double(float(0.05555567 * 1000)));
        // Shows that the rounding to float really changes this value; otherwise the check above
        // would also pass for a pen kept in double precision.
        QVERIFY(pen.widthF() != 0.05555567 * 1000);
        QCOMPARE(pen.capStyle(), Qt::RoundCap);
        QCOMPARE(pen.joinStyle(), Qt::RoundJoin);
        QCOMPARE(pen.color().rgba(), markPurple);
    }

    // Zero width and zero height are separate rows, because a painter that tested only the side it
    // scales by would miss the other.
    void emptyBoxDrawsNothing_data()
    {
        QTest::addColumn<QString>("painter");
        QTest::addColumn<QSizeF>("box");
        for (const auto &[name, paint] : paintersByName()) {
            QTest::addRow("%s zero width", qPrintable(name)) << name << QSizeF(0, 100);
            QTest::addRow("%s zero height", qPrintable(name)) << name << QSizeF(100, 0);
        }
    }

    void emptyBoxDrawsNothing()
    {
        QFETCH(QString, painter);
        QFETCH(QSizeF, box);
        // The image keeps its 100 x 100 pixels while the box is empty; an image of no width would
        // be null and could not show a stray mark.
        const QImage image = render(paintersByName().at(painter), QSize(100, 100), box);
        QImage blank(image.size(), image.format());
        blank.fill(Qt::transparent);
        QCOMPARE(image, blank);
    }

    // The radii are the value times the height of 512 times 0.3, 0.25 and 0.2: for 0.4 that is
    // 61.44, 51.2 and 40.96. The alphas are the same at 0 and 0.4, lower at 0.875 and 0.9, and
    // zero from 1.0 on, although the radii keep growing.
    void rippleDiscs_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QList<double>>("radii");
        QTest::addColumn<QList<int>>("alphas");
        QTest::newRow("0.4") << 0.4 << QList<double>{61.44, 51.2, 40.96} << QList<int>{10, 23, 51};
        QTest::newRow("0.875") << 0.875 << QList<double>{134.4, 112.0, 89.6} << QList<int>{4, 11, 32};
        // b is a hair under 0.1 here, so the inner alpha is 25.49999 -> 25.
        QTest::newRow("0.9") << 0.9 << QList<double>{138.24, 115.2, 92.16} << QList<int>{3, 8, 25};
        QTest::newRow("1.0") << 1.0 << QList<double>{153.6, 128.0, 102.4} << QList<int>{0, 0, 0};
        QTest::newRow("1.3") << 1.3 << QList<double>{199.68, 166.4, 133.12} << QList<int>{0, 0, 0};
        QTest::newRow("0") << 0.0 << QList<double>{0.0, 0.0, 0.0} << QList<int>{10, 23, 51};
    }

    void rippleDiscs()
    {
        QFETCH(double, value);
        QFETCH(QList<double>, radii);
        QFETCH(QList<int>, alphas);
        // Radii follow the 512 height; the width does not matter.
        for (const QSizeF box : {QSizeF(512, 512), QSizeF(1024, 512)}) {
            const auto discs = painters::ripple::discs(box, value);
            // The discs come from the outermost to the innermost, the order of the expected lists.
            for (int i = 0; i < 3; ++i) {
                QVERIFY2(std::abs(discs[i].radius - radii[i]) < 1e-9,
                         qPrintable(QString::number(discs[i].radius)));
                QCOMPARE(discs[i].color.alpha(), alphas[i]);
                // QColor::rgb leaves the alpha out, so this compares the colour alone.
                QCOMPARE(discs[i].color.rgb(), QColor(Qt::white).rgb());
            }
        }
    }

    void rippleIsDrawnCircularAndCentred()
    {
        const Paint ripple = [](QPainter &p, QSizeF s) {
            painters::ripple::paint(p, s, 0.4);
        };
        const QImage image = render(ripple, QSize(1024, 512), QSizeF(1024, 512));
        // The true centre is the corner shared by four pixels, and this is the lower right one of
        // them. That is why the offsets are 56 and -57: both put the pixel's centre 56.5 away.
        const QPoint c(512, 256);
        // Only the outer disc (51.2 to 61.44 from the centre) is there: alpha 10, in every direction.
        for (const QPoint offset : {QPoint(56, 0), QPoint(-57, 0), QPoint(0, 56), QPoint(0, -57)}) {
            QCOMPARE(qAlpha(image.pixel(c + offset)), 10);
            // Evaluated from the left, so 56 becomes 3584 and then 64, and -57 becomes -65 after
            // rounding. Both are 64.5 from the centre, past the outer radius. Writing (64 / 56)
            // would give 1 and probe the ring again.
            QCOMPARE(qAlpha(image.pixel(c + offset * 64 / 56)), 0);
        }
        // The discs add up towards the centre.
        const int middleRing = qAlpha(image.pixel(c + QPoint(46, 0)));
        const int centre = qAlpha(image.pixel(c));
        // Here alpha 23 lies over alpha 10, which blends to about 32. The centre adds the inner 51
        // and comes to about 77. Ranges are used because blending rounds at each layer.
        QVERIFY2(middleRing > 23 && middleRing < 51, qPrintable(QString::number(middleRing)));
        QVERIFY2(centre > 51, qPrintable(QString::number(centre)));

        // At 1.0 the discs still have a size but no alpha, so the picture must be blank.
        const Paint done = [](QPainter &p, QSizeF s) {
            painters::ripple::paint(p, s, 1.0);
        };
        QImage blank(512, 512, QImage::Format_ARGB32_Premultiplied);
        blank.fill(Qt::transparent);
        QCOMPARE(render(done, QSize(512, 512), QSizeF(512, 512)), blank);
    }

    // The rows differ only in width. Corner radius and pointer base shrink with it, the base by
    // 0.059 of the width to each side of the middle, while the heights checked in the test are the
    // same for both.
    void bubbleGeometry_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("radius");
        QTest::addColumn<double>("baseLeft");
        QTest::addColumn<double>("baseRight");
        QTest::newRow("220 x 55") << 220.0 << 11.07 << 97.02 << 122.98;
        QTest::newRow("160 x 55") << 160.0 << 8.05 << 70.56 << 89.44;
    }

    void bubbleGeometry()
    {
        QFETCH(double, width);
        QFETCH(double, radius);
        QFETCH(double, baseLeft);
        QFETCH(double, baseRight);
        const QSizeF box(width, 55);
        // The expected numbers have two decimals, so half a unit of the last one is allowed.
        const auto near = [](double actual, double expected) {
            return std::abs(actual - expected) < 0.005;
        };

        const QRectF body = painters::tooltip::bodyRect(box);
        QCOMPARE(body.topLeft(), QPointF(0, 0));
        QCOMPARE(body.width(), width);
        QVERIFY2(near(body.height(), 48.58), qPrintable(QString::number(body.height())));
        QVERIFY2(near(painters::tooltip::cornerRadius(box), radius),
                 qPrintable(QString::number(painters::tooltip::cornerRadius(box))));

        // The pointer goes from its tip to the left and right of its base and back to the tip. Its
        // base at 32.66 lies above the body's lower edge at 48.58, so the two overlap and no gap
        // can open between them.
        const QPainterPath pointer = painters::tooltip::pointerPath(box);
        QCOMPARE(pointer.elementCount(), 4);
        QCOMPARE(QPointF(pointer.elementAt(0)), QPointF(width / 2, 55));
        QVERIFY(near(pointer.elementAt(1).x, baseLeft) && near(pointer.elementAt(1).y, 32.66));
        QVERIFY(near(pointer.elementAt(2).x, baseRight) && near(pointer.elementAt(2).y, 32.66));
        QCOMPARE(QPointF(pointer.elementAt(3)), QPointF(width / 2, 55));

        const int w = int(width);
        const QImage image = render(paintersByName().at(QStringLiteral("tooltip")), QSize(w, 55), box);
        QCOMPARE(image.pixel(w / 2, 20), white);
        QCOMPARE(image.pixel(5, 24), white);
        QCOMPARE(image.pixel(w - 6, 24), white);
        // Rounded corners, top and bottom.
        QCOMPARE(image.pixel(1, 1), transparent);
        QCOMPARE(image.pixel(w - 2, 1), transparent);
        QCOMPARE(image.pixel(1, 47), transparent);
        QCOMPARE(image.pixel(int(radius), 40), white);
        // Below the body only the pointer shows, narrowing to its tip.
        QCOMPARE(image.pixel(w / 2, 50), white);
        // In row 52 the pointer is less than 2 pixels wide to each side of the middle, so 5 pixels
        // away is clear. A quarter of the way across shows that the body has ended.
        QCOMPARE(image.pixel(w / 2 - 5, 52), transparent);
        QCOMPARE(image.pixel(w / 2 + 5, 52), transparent);
        QCOMPARE(image.pixel(w / 4, 52), transparent);
    }

    // In a 10 x 11 box the bars lie at 8.25, 5.5 and 2.75 and span the width, drawn without
    // anti-aliasing: every pixel is either untouched or exactly the glyph colour.
    void menuGlyphBars()
    {
        // The first bar is the lowest on screen, as y grows downwards.
        const auto bars = painters::menu_glyph::bars(QSizeF(10, 11));
        QCOMPARE(bars[0], QLineF(0, 8.25, 10, 8.25));
        QCOMPARE(bars[1], QLineF(0, 5.5, 10, 5.5));
        QCOMPARE(bars[2], QLineF(0, 2.75, 10, 2.75));

        // A half-transparent colour shows more than an opaque one would: a pixel painted twice
        // would get a higher alpha and fail the comparison.
        const QColor glyph = QColor::fromRgba(0x77FFFFFF);
        const QImage image =
            render([glyph](QPainter &p, QSizeF s) { painters::menu_glyph::paint(p, s, glyph); },
                   QSize(10, 11), QSizeF(10, 11));
        QList<int> paintedRows;
        for (int y = 0; y < image.height(); ++y) {
            int painted = 0;
            for (int x = 0; x < image.width(); ++x) {
                const QRgb pixel = image.pixelColor(x, y).rgba();
                QVERIFY2(pixel == transparent || pixel == glyph.rgba(),
                         qPrintable(QStringLiteral("(%1, %2) = %3").arg(x).arg(y).arg(pixel, 8, 16)));
                painted += pixel != transparent;
            }
            if (painted) {
                // A bar that stopped short of either side would leave fewer than 10 pixels in its
                // row.
                QCOMPARE(painted, 10);
                paintedRows << y;
            }
        }
        QCOMPARE(paintedRows.size(), 3);
        // Rows were gathered from the top down and the bars run from the bottom up, hence 2 - i.
        // The bar at 2.75 may land in row 2 or 3, whose centres are 0.25 and 0.75 away, and the
        // tolerance accepts either.
        for (int i = 0; i < 3; ++i)
            QVERIFY2(std::abs(paintedRows[i] + 0.5 - bars[2 - i].y1()) <= 1.0,
                     qPrintable(QString::number(paintedRows[i])));
    }
};

// Runs the private slots as tests; a slot ending in _data is not a test itself but fills the rows
// for the slot it is named after.
QTEST_MAIN(TestPainters)
#include "tst_painters.moc"
