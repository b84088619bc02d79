// SPDX-License-Identifier: MIT
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "app/qml_modules.h"
#include "painters/box_shadow_painter.h"
#include "painters/ripple_painter.h"
#include "support/qml_warnings.h"
#include "ui/common/picture_item.h"

namespace {

const QByteArray sceneQml = R"(
import QtQuick
import Velmo.Common
import Velmo.Home
import VelmoTest

Window {
    width: 576
    height: 760
    visible: true
    color: "black"

    VelmoLogoCustomPainter { x: 0; y: 0; width: 100; height: 100 }
    DropIconCustomPainter { x: 100; y: 0; width: 100; height: 100 }
    DoneIconCustomPainter { x: 200; y: 0; width: 100; height: 100 }
    TooltipCustomPainter { x: 300; y: 0; width: 160; height: 55 }
    RipplePainter { objectName: "ripple"; x: 0; y: 100; width: 200; height: 100; animationValue: 0.4 }
    Item {
        objectName: "glowHolder"; x: 260; y: 100; width: 100; height: 100
        BoxShadow {
            objectName: "glow"; width: 40 + 2 * extent; height: 40 + 2 * extent
            boxWidth: 40; boxHeight: 40; cornerRadius: 20; blurRadius: 10; color: Qt.rgba(1, 1, 1, 0.5)
        }
    }
    CountingPicture { objectName: "counted"; x: 480; y: 0; width: 60; height: 40 }
    // The size it has on the Linux home screen.
    RipplePainter { objectName: "screenRipple"; x: 0; y: 200; width: 576; height: 410; animationValue: 0.4 }
    // Under a disc that hides it up to a radius of 25.
    BoxShadow {
        objectName: "coveredGlow"; x: 20; y: 615; width: 60 + 2 * extent; height: 60 + 2 * extent
        boxWidth: 60; boxHeight: 60; cornerRadius: 30; blurRadius: 20; color: Qt.rgba(1, 1, 1, 0.5)
        coveredRadius: 25
    }
    // Under a disc that hides the discs up to a radius of 33.
    RipplePainter {
        objectName: "coveredRipple"; x: 370; y: 56; width: 200; height: 144; animationValue: 0.4
        coveredRadius: 33
    }
}
)";

//! A picture that counts its drawings, and shows a colour that can change.
class CountingPicture : public PictureItem
{
    Q_OBJECT
    Q_PROPERTY(QColor color READ color WRITE setColor)

public:
    using PictureItem::PictureItem;

    [[nodiscard]] QColor color() const { return m_color; }
    void setColor(const QColor &color)
    {
        m_color = color;
        redraw();
    }
    void paint(QPainter *painter) override
    {
        ++drawings;
        painter->fillRect(QRectF(QPointF(0, 0), size()), m_color);
    }
    QImage picture(QSize pixels, qreal ratio) override
    {
        ++images;
        return PictureItem::picture(pixels, ratio);
    }

    int drawings = 0;
    int images = 0;

private:
    QColor m_color = Qt::red;
};

//! Where the screen-sized ripple lies in the window.
const QRect rippleBox(0, 200, 576, 410);

//! How far two pictures of the same size are apart: the largest difference of any channel of any
//! pixel, and how many pixels differ at all.
struct Difference
{
    int largest = 0;
    int pixels = 0;
};

Difference difference(const QImage &a, const QImage &b)
{
    Difference result;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            const int largest = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                          std::abs(qBlue(p) - qBlue(q))});
            result.largest = std::max(result.largest, largest);
            result.pixels += largest > 0 ? 1 : 0;
        }
    }
    return result;
}

//! The ripple as its drawing function paints it over the black of the scene.
QImage drawnRipple(double value, QSize size = rippleBox.size())
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    painters::ripple::paint(painter, size, value);
    return image;
}

} // namespace

//! The painters as QML types: each shows its picture at the item's size, the ripple draws every
//! write of its animation value as its drawing function would, and a glow changed while out of
//! sight shows its new look when it comes into sight. CTest runs it twice: with the software
//! renderer, and with OpenGL on a virtual display, the renderer a desktop gives the program.
class TestPainterItems final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
    QQuickItem *m_ripple = nullptr;
    bool m_opengl = false;

    [[nodiscard]] QImage grabRipple() const { return m_window->grabWindow().copy(rippleBox); }

private slots:
    void initTestCase()
    {
        qmlRegisterType<CountingPicture>("VelmoTest", 1, 0, "CountingPicture");
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".+")));
        m_engine = std::make_unique<QQmlApplicationEngine>();
        findVelmoQmlModules(*m_engine);
        m_engine->loadData(sceneQml);
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        m_ripple = m_window->findChild<QQuickItem *>(QStringLiteral("screenRipple"));
        QVERIFY(m_ripple);

        // The run says which renderer it wants; a fallback to another would test the wrong one.
        const QSGRendererInterface::GraphicsApi api = m_window->rendererInterface()->graphicsApi();
        m_opengl = qgetenv("VELMO_TEST_RENDERER") == "opengl";
        QCOMPARE(api, m_opengl ? QSGRendererInterface::OpenGL : QSGRendererInterface::Software);
    }

    void init() { testing::failOnQmlWarnings(); }

    void cleanupTestCase() { m_engine.reset(); }

    void picturesShowAtTheItemSize()
    {
        const QImage shot = m_window->grabWindow();
        QCOMPARE(shot.pixel(50, 60), 0xFF7D5DEBu);  // logo mark
        QCOMPARE(shot.pixel(50, 10), 0xFFFFFFFFu);  // logo disc
        QCOMPARE(shot.pixel(0, 0), 0xFF000000u);    // outside the disc
        QCOMPARE(shot.pixel(150, 50), 0xFF7D5DEBu); // plus sign centre
        QCOMPARE(shot.pixel(150, 20), 0xFFFFFFFFu);
        QCOMPARE(shot.pixel(241, 63), 0xFF7D5DEBu); // tick corner
        QCOMPARE(shot.pixel(250, 20), 0xFFFFFFFFu);
        QCOMPARE(shot.pixel(380, 20), 0xFFFFFFFFu); // bubble body
        QCOMPARE(shot.pixel(380, 50), 0xFFFFFFFFu); // its pointer
        QCOMPARE(shot.pixel(300, 0), 0xFF000000u);  // rounded corner
        // Ripple at 0.4 in a 100-high box: the outer disc alone between radii 10 and 12, alpha 10.
        // OpenGL fades the outer disc's edge over the pixel from 11.5 to 12.5, whose first pixel
        // this is: a level darker there.
        const int ring = qRed(shot.pixel(100 + 11, 150));
        QVERIFY2(m_opengl ? (ring == 9 || ring == 10) : ring == 10, qPrintable(QString::number(ring)));
        QCOMPARE(qGray(shot.pixel(100 + 11, 150)), ring);
        QCOMPARE(shot.pixel(100 + 13, 150), 0xFF000000u);
    }

    void rippleIsItsDrawingFunctionsPicture_data()
    {
        QTest::addColumn<double>("value");
        // From the start of the pulse, through the fade of its last fifth, to its end.
        for (const double value : {0.4, 0.55, 0.8, 0.875, 0.95, 1.0})
            QTest::addRow("%.3f", value) << value;
    }

    void rippleIsItsDrawingFunctionsPicture()
    {
        QFETCH(double, value);
        // The software renderer runs the drawing function itself. OpenGL draws the discs as
        // triangles whose edges fade over one pixel, where the painter works out each pixel's share
        // of the disc: apart on the rims by a level or two, by up to five where the most opaque
        // disc (alpha 51) ends, which is a tenth of a pixel of its edge; nowhere else.
        const int tolerance = m_opengl ? 5 : 0;
        // The widest rings first: whatever the item drew before must not outlast the next value.
        m_ripple->setProperty("animationValue", 0.79);
        const Difference widest = difference(grabRipple(), drawnRipple(0.79));
        QVERIFY2(widest.largest <= tolerance,
                 qPrintable(QStringLiteral("%1 pixels by %2").arg(widest.pixels).arg(widest.largest)));
        m_ripple->setProperty("animationValue", value);

        const Difference apart = difference(grabRipple(), drawnRipple(value));
        qInfo("%d pixels differ, by at most %d", apart.pixels, apart.largest);
        QVERIFY2(apart.largest <= tolerance, qPrintable(QString::number(apart.largest)));
    }

    void rippleDrawsOnEveryWrite()
    {
        QQuickItem *ripple = m_window->findChild<QQuickItem *>(QStringLiteral("ripple"));
        QVERIFY(ripple);
        QSignalSpy changed(ripple, SIGNAL(animationValueChanged()));
        QSignalSpy frames(m_window, &QQuickWindow::afterRendering);

        ripple->setProperty("animationValue", 1.0);
        QCOMPARE(changed.count(), 1);
        QTRY_VERIFY(frames.count() > 0);
        QCOMPARE(m_window->grabWindow().pixel(100 + 11, 150), 0xFF000000u);

        // The same value again: no change to announce, but the halo still draws a frame.
        frames.clear();
        ripple->setProperty("animationValue", 1.0);
        QCOMPARE(changed.count(), 1);
        QTRY_VERIFY(frames.count() > 0);
    }

    // Whatever the discs draw under the emblem's disc over them is never seen: while they all lie under it, a
    // new value draws no frame, and the first value that reaches beyond it draws them all again.
    void aRippleUnderTheEmblemDrawsOnlyWhatReachesBeyondIt()
    {
        QQuickItem *ripple = m_window->findChild<QQuickItem *>(QStringLiteral("coveredRipple"));
        QVERIFY(ripple);
        const QRect box = ripple->mapRectToScene(QRectF(0, 0, ripple->width(), ripple->height())).toRect();
        QSignalSpy frames(m_window, &QQuickWindow::afterRendering);
        const auto noFrameComes = [&] {
            frames.clear();
            QTest::qWait(100);
            return frames.isEmpty();
        };
        const auto apart = [&](double value) {
            return difference(m_window->grabWindow().copy(box), drawnRipple(value, box.size())).largest;
        };
        const int tolerance = m_opengl ? 5 : 0;
        QTRY_VERIFY(noFrameComes());

        // At 0.8 the outer disc (radius 34.6 and its soft edge) reaches beyond the hidden part.
        ripple->setProperty("animationValue", 0.8);
        QTRY_VERIFY(frames.count() > 0);
        QVERIFY2(apart(0.8) <= tolerance, qPrintable(QString::number(apart(0.8))));
        QCOMPARE(qRed(m_window->grabWindow().pixel(box.center() + QPoint(33, 0))), 10);

        // Back under the disc: one frame takes the discs away, the next values draw none.
        ripple->setProperty("animationValue", 0.5);
        QTRY_VERIFY(frames.count() > 0);
        QTRY_COMPARE(apart(2.0), 0); // nothing: the discs are transparent at 2
        QTRY_VERIFY(noFrameComes()); // the grabs' own frames
        for (const double value : {0.55, 0.6, 0.55})
            ripple->setProperty("animationValue", value);
        QVERIFY(noFrameComes());

        // A smaller disc uncovers them.
        ripple->setProperty("coveredRadius", 18.0);
        QTRY_VERIFY(frames.count() > 0);
        QVERIFY2(apart(0.55) <= tolerance, qPrintable(QString::number(apart(0.55))));
        ripple->setProperty("coveredRadius", 33.0);
        ripple->setProperty("animationValue", 0.4);
        QTRY_VERIFY(noFrameComes());
    }

    // A glow shows only what can be seen of it: outside the square that the disc over it hides,
    // every pixel is its picture's, across the seams of the parts it is shown in; inside, nothing.
    void aCoveredGlowLeavesOutOnlyWhatTheDiscHides()
    {
        QQuickItem *glow = m_window->findChild<QQuickItem *>(QStringLiteral("coveredGlow"));
        QVERIFY(glow);
        const QRect box = glow->mapRectToScene(QRectF(0, 0, glow->width(), glow->height())).toRect();
        QImage expected(box.size(), QImage::Format_RGB32);
        expected.fill(Qt::black);
        {
            QPainter painter(&expected);
            painter.drawImage(0, 0,
                              painters::box_shadow::image(box.size(), QSizeF(60, 60), 30,
                                                          QColor::fromRgbF(1, 1, 1, 0.5), 20));
        }
        QTRY_VERIFY(qRed(m_window->grabWindow().pixel(box.topLeft() + QPoint(67, 20))) > 0);
        const QImage shown = m_window->grabWindow().copy(box);
        // Outside the disc every pixel is the picture's; well inside the square within it (25 / sqrt 2
        // either side of the centre) none is; the pixels between may be either.
        int largest = 0;
        int hidden = 0;
        for (int y = 0; y < box.height(); ++y) {
            for (int x = 0; x < box.width(); ++x) {
                const QPointF offset = QPointF(x + 0.5, y + 0.5) - QPointF(67, 67);
                const QPoint at(x, y);
                if (std::hypot(offset.x(), offset.y()) > 25 + 1) {
                    largest = std::max(largest, std::abs(qRed(shown.pixel(at)) - qRed(expected.pixel(at))));
                } else if (std::max(std::abs(offset.x()), std::abs(offset.y())) < 25 / std::sqrt(2.0) - 1) {
                    QCOMPARE(shown.pixel(at), 0xFF000000u);
                    ++hidden;
                }
            }
        }
        QVERIFY2(largest <= (m_opengl ? 1 : 0), qPrintable(QString::number(largest)));
        QVERIFY(hidden > 900);
        // The glow is there beside the hidden square, not only in the margins.
        QVERIFY(qRed(shown.pixel(67 - 20, 67)) > 40);
    }

    // A disc wider than the glow (given for another size, as while the window resizes) hides all
    // of it, and the parts are found within the image.
    void aDiscWiderThanTheGlowHidesAllOfIt()
    {
        QQuickItem *glow = m_window->findChild<QQuickItem *>(QStringLiteral("coveredGlow"));
        QVERIFY(glow);
        const QPoint beside = glow->mapToScene(QPointF(67 - 20, 67)).toPoint();
        QTRY_VERIFY(qRed(m_window->grabWindow().pixel(beside)) > 40);
        glow->setProperty("coveredRadius", 1000.0);
        QTRY_COMPARE(m_window->grabWindow().pixel(beside), 0xFF000000u);
        glow->setProperty("coveredRadius", 25.0);
        QTRY_VERIFY(qRed(m_window->grabWindow().pixel(beside)) > 40);
    }

    void aGlowChangedOutOfSightShowsItsNewLookWhenSeen_data()
    {
        QTest::addColumn<bool>("byOpacity");
        // The way the QR card's glow goes: with the item around it.
        QTest::newRow("hidden") << false;
        // The way a strength of the glow disc goes: faded out.
        QTest::newRow("transparent") << true;
    }

    void aGlowChangedOutOfSightShowsItsNewLookWhenSeen()
    {
        QFETCH(bool, byOpacity);
        QQuickItem *glow = m_window->findChild<QQuickItem *>(QStringLiteral("glow"));
        QQuickItem *holder = m_window->findChild<QQuickItem *>(QStringLiteral("glowHolder"));
        QVERIFY(glow && holder);
        glow->setProperty("color", QColor::fromRgbF(1, 1, 1, 0.5));
        glow->setProperty("blurRadius", 10.0);
        const QPoint centre = glow->mapToScene(QPointF(glow->width() / 2, glow->height() / 2)).toPoint();
        QTRY_VERIFY(qAlpha(m_window->grabWindow().pixel(centre)) == 255 &&
                    qRed(m_window->grabWindow().pixel(centre)) > 60);

        const auto setSeen = [&](bool seen) {
            if (byOpacity)
                glow->setOpacity(seen ? 1.0 : 0.0);
            else
                holder->setVisible(seen);
        };
        setSeen(false);
        QTRY_COMPARE(m_window->grabWindow().pixel(centre), 0xFF000000u);
        glow->setProperty("color", QColor(0, 0, 255));
        glow->setProperty("blurRadius", 4.0);
        QSignalSpy frames(m_window, &QQuickWindow::afterRendering);
        QTRY_VERIFY(frames.count() > 0);
        setSeen(true);
        QTRY_VERIFY(qBlue(m_window->grabWindow().pixel(centre)) > 200);
        QCOMPARE(qRed(m_window->grabWindow().pixel(centre)), 0);
    }

    // The scene graph only places, fades and scales a picture once drawn: the frames of an
    // animation that moves it draw nothing, and a new size or a new look draws it once, when seen.
    void aPictureIsDrawnOncePerSizeAndLook()
    {
        auto *picture = m_window->findChild<CountingPicture *>(QStringLiteral("counted"));
        QVERIFY(picture);
        QTRY_VERIFY(picture->drawings > 0);
        const QPoint inside = picture->mapToScene(QPointF(10, 10)).toPoint();
        QTRY_COMPARE(m_window->grabWindow().pixel(inside), 0xFFFF0000u);
        const int drawn = picture->drawings;

        QSignalSpy frames(m_window, &QQuickWindow::afterRendering);
        for (int frame = 1; frame <= 5; ++frame) {
            picture->setOpacity(1.0 - frame * 0.1);
            picture->setScale(1.0 + frame * 0.05);
            picture->setX(480 - frame);
            QTRY_VERIFY(frames.count() >= frame);
        }
        QCOMPARE(picture->drawings, drawn);
        picture->setOpacity(1.0);
        picture->setScale(1.0);
        picture->setX(480);

        picture->setWidth(70);
        QTRY_COMPARE(picture->drawings, drawn + 1);
        picture->setColor(Qt::green);
        QTRY_COMPARE(m_window->grabWindow().pixel(inside), 0xFF00FF00u);
        QCOMPARE(picture->drawings, drawn + 2);

        // Out of sight, a new look waits until it is seen.
        picture->setVisible(false);
        picture->setColor(Qt::blue);
        frames.clear();
        QTRY_VERIFY(frames.count() > 0);
        QCOMPARE(picture->drawings, drawn + 2);
        picture->setVisible(true);
        QTRY_COMPARE(m_window->grabWindow().pixel(inside), 0xFF0000FFu);
        QCOMPARE(picture->drawings, drawn + 3);
    }
    // A picture made ahead is drawn while it cannot be seen, so the frame that fades it in only
    // shows it; without, the new look waits for that frame.
    void aPictureMadeAheadIsDrawnOutOfSight()
    {
        auto *picture = m_window->findChild<CountingPicture *>(QStringLiteral("counted"));
        QVERIFY(picture);
        const QPoint inside = picture->mapToScene(QPointF(10, 10)).toPoint();
        QTRY_VERIFY(picture->drawings > 0);
        picture->setOpacity(0.0);
        picture->setColor(QColor(0, 0, 255));
        QSignalSpy frames(m_window, &QQuickWindow::afterRendering);
        QTRY_VERIFY(frames.count() > 0);
        const int waiting = picture->drawings;

        picture->setMadeAhead(true);
        QTRY_COMPARE(picture->drawings, waiting + 1);
        picture->setColor(QColor(0, 255, 0));
        QTRY_COMPARE(picture->drawings, waiting + 2);
        picture->setOpacity(1.0);
        QTRY_COMPARE(m_window->grabWindow().pixel(inside), 0xFF00FF00u);
        QCOMPARE(picture->drawings, waiting + 2);
        picture->setMadeAhead(false);
        picture->setColor(Qt::red);
        QTRY_COMPARE(m_window->grabWindow().pixel(inside), 0xFFFF0000u);
    }

    // With the software renderer the pictures are drawn straight into the first frame, and their
    // images are made on a frame after it: the window looks the same either way. The background is
    // the same to the level; the logo's edges and the glow, which the first frame spreads from the
    // blur's coarse grid with the painter's filter, may be a level or two apart.
    void picturesLookTheSameBeforeAndAfterTheFirstFrame()
    {
        if (m_opengl)
            QSKIP("OpenGL shows every picture from its image from the first frame on");
        QImage first;
        int imagesAtFirst = -1;
        QQmlApplicationEngine engine;
        findVelmoQmlModules(engine);
        engine.loadData(R"(
import QtQuick
import Velmo.Common
import Velmo.Home
import VelmoTest
Window {
    width: 300
    height: 200
    BackgroundGradient { anchors.fill: parent }
    BoxShadow {
        x: 150; y: 20; width: 60 + 2 * extent; height: 60 + 2 * extent
        boxWidth: 60; boxHeight: 60; cornerRadius: 30; blurRadius: 40; color: Qt.rgba(1, 1, 1, 0.5)
    }
    VelmoLogoCustomPainter { x: 20; y: 100; width: 80; height: 80 }
    CountingPicture { objectName: "counted"; x: 120; y: 150; width: 20; height: 20 }
}
)");
        QVERIFY(!engine.rootObjects().isEmpty());
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        auto *counted = window->findChild<CountingPicture *>(QStringLiteral("counted"));
        QVERIFY(window && counted);
        QSignalSpy presented(window, &QQuickWindow::frameSwapped);
        // The first frame as presented, grabbed before anything queued after it runs.
        connect(
            window, &QQuickWindow::frameSwapped, this,
            [&] {
                if (first.isNull()) {
                    imagesAtFirst = counted->images;
                    first = window->grabWindow();
                }
            },
            Qt::DirectConnection);
        window->show();
        QTRY_VERIFY(!first.isNull());
        QCOMPARE(imagesAtFirst, 0);
        // The images replace the straight drawing on a frame after the first.
        QTRY_COMPARE(counted->images, 1);
        presented.clear();
        window->update();
        QTRY_VERIFY(presented.count() > 0);
        const QImage later = window->grabWindow();
        QCOMPARE(counted->images, 1);

        const Difference background = difference(first.copy(0, 0, 140, 90), later.copy(0, 0, 140, 90));
        QVERIFY2(
            background.largest == 0,
            qPrintable(QStringLiteral("%1 pixels by %2").arg(background.pixels).arg(background.largest)));
        const Difference whole = difference(first, later);
        qInfo("%d pixels differ, by at most %d", whole.pixels, whole.largest);
        QVERIFY2(whole.largest <= 2, qPrintable(QString::number(whole.largest)));
        // Not a blank window either way: the gradient runs from the brand purple in the top left,
        // and the glow and the logo are there.
        QVERIFY(first.pixel(0, 0) != first.pixel(299, 199));
        QVERIFY(qRed(first.pixel(150 + 72 + 30, 20 + 72 + 30)) > qRed(first.pixel(140, 20 + 72 + 30)) + 20);
        QCOMPARE(first.pixel(60, 110), 0xFFFFFFFFu);
        QCOMPARE(first.pixel(130, 160), 0xFFFF0000u);
    }
};

QTEST_MAIN(TestPainterItems)
#include "tst_painter_items.moc"
