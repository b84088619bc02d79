// SPDX-License-Identifier: MIT
#include <QAbstractAnimation>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

#include <cmath>
#include <memory>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
// Old 16-bit pointer words windows.h still defines, which name a function here.
#undef near
#undef far
#endif
#include "app/qml_modules.h"
#include "platform/os.h"
#include "platform/window_shell.h"
#include "quick_support/manual_animation_driver.h"
#include "quick_support/quick_items.h"
#include "support/qml_warnings.h"

using quick_support::findItem;

namespace {

constexpr QRgb windowColor = 0xFF7D5DEC;

// A window like the home screen's: the strip and the resize bands laid over content that counts the
// pointer events it receives.
const QByteArray sceneQml = R"(
import QtQuick
import Velmo.Common
import Velmo.Chrome

Window {
    width: 720
    height: 512
    visible: true
    color: "#7d5dec"

    MouseArea {
        objectName: "below"
        anchors.fill: parent
        hoverEnabled: true
        property int presses: 0
        property int releases: 0
        property int clicks: 0
        property int doubleClicks: 0
        onPressed: presses++
        onReleased: releases++
        onClicked: clicks++
        onDoubleClicked: doubleClicks++
    }
    WindowTopBar {
        objectName: "topBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
    }
    WindowResizeBands {
        anchors.fill: parent
    }
}
)";

// The three caption buttons alone, their height set by the test.
const QByteArray buttonsQml = R"(
import QtQuick
import Velmo.Chrome

Window {
    width: 300
    height: 100
    visible: true
    property real stripHeight
    Row {
        MinimizeWindowButton { objectName: "minimizeButton"; height: stripHeight }
        MenuWindowButton { objectName: "menuButton"; height: stripHeight }
        CloseWindowButton { objectName: "closeButton"; height: stripHeight }
    }
}
)";

//! src over dst, both as ARGB, the way the renderer blends a translucent colour over an opaque one.
QRgb over(QRgb src, QRgb dst)
{
    const double a = qAlpha(src) / 255.0;
    const auto mix = [a](int s, int d) {
        return int(std::lround(s * a + d * (1 - a)));
    };
    return qRgb(mix(qRed(src), qRed(dst)), mix(qGreen(src), qGreen(dst)), mix(qBlue(src), qBlue(dst)));
}

bool near(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) <= 2 && std::abs(qGreen(a) - qGreen(b)) <= 2 &&
           std::abs(qBlue(a) - qBlue(b)) <= 2;
}

QString hex(QRgb c)
{
    return QStringLiteral("%1").arg(c, 8, 16, QLatin1Char('0'));
}

} // namespace

//! The title bar strip on each platform: colours of the caption buttons at rest, hovered and pressed,
//! their transition, what each button does, the move area, and the empty strip on Linux.
class TestWindowChrome final : public QObject
{
    Q_OBJECT

private:
    quick_support::ManualAnimationDriver m_clock;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;

    //! Opens the scene with the platform forced to `os`; the engine is fresh, so `Platform` is too.
    [[nodiscard]] bool load(platform::Os os)
    {
        platform::setOsOverride(os);
        m_engine = std::make_unique<QQmlApplicationEngine>();
        findVelmoQmlModules(*m_engine);
        m_engine->loadData(sceneQml);
        if (m_engine->rootObjects().isEmpty())
            return false;
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
        return m_window && QTest::qWaitForWindowExposed(m_window);
    }

    [[nodiscard]] QQuickItem *item(const char *name) const
    {
        return findItem(m_window->contentItem(), QString::fromLatin1(name));
    }

    [[nodiscard]] QPoint centreOf(const QQuickItem *it) const
    {
        return it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint();
    }

    [[nodiscard]] QRgb backgroundOf(const char *button) const
    {
        return findItem(item(button), QStringLiteral("captionBackground"))
            ->property("color")
            .value<QColor>()
            .rgba();
    }

    [[nodiscard]] QRgb glyphOf(const char *button, const char *glyph) const
    {
        return findItem(item(button), QString::fromLatin1(glyph))->property("color").value<QColor>().rgba();
    }

    void settle() { m_clock.advanceBy(1000); }

private slots:
    void initTestCase()
    {
        QGuiApplication::setQuitOnLastWindowClosed(false);
        m_clock.install();
    }

    void init()
    {
        testing::failOnQmlWarnings();
        // Nothing else may warn either.
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".+")));
    }

    void cleanup()
    {
        m_window = nullptr;
        m_engine.reset();
        platform::setOsOverride(std::nullopt);
        platform::window_shell::setSystemResizeHandler({});
    }

    void buttonColours_data()
    {
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QByteArray>("glyph");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QRgb>("background");
        QTest::addColumn<QRgb>("glyphColor");
        const QList<QByteArray> plain{"minimizeButton", "menuButton"};
        const QList<QByteArray> plainGlyphs{"minimizeGlyph", "menuGlyph"};
        for (int i = 0; i < 2; ++i) {
            QTest::addRow("%s rest", plain[i].constData())
                << plain[i] << plainGlyphs[i] << "rest" << 0x00000000u << 0x77FFFFFFu;
            QTest::addRow("%s hover", plain[i].constData())
                << plain[i] << plainGlyphs[i] << "hover" << 0x11FFFFFFu << 0xEEFFFFFFu;
            QTest::addRow("%s pressed", plain[i].constData())
                << plain[i] << plainGlyphs[i] << "pressed" << 0x44FFFFFFu << 0xFFFFFFFFu;
        }
        const QByteArray close("closeButton");
        const QByteArray closeGlyph("closeGlyph");
        QTest::newRow("close rest") << close << closeGlyph << "rest" << 0x00000000u << 0x77FFFFFFu;
        QTest::newRow("close hover") << close << closeGlyph << "hover" << 0x11FFFFFFu << 0xFFD32F2Fu;
        QTest::newRow("close pressed") << close << closeGlyph << "pressed" << 0xFFB71C1Cu << 0xFFF0F0F0u;
    }

    void buttonColours()
    {
        QFETCH(QByteArray, button);
        QFETCH(QByteArray, glyph);
        QFETCH(QString, state);
        QFETCH(QRgb, background);
        QFETCH(QRgb, glyphColor);
        QVERIFY(load(platform::Os::Windows));

        const QQuickItem *target = item(button);
        QVERIFY(target && target->isVisible() && target->width() > 0);
        const QPoint centre = centreOf(target);
        QTest::mouseMove(m_window, QPoint(360, 300));
        if (state != QLatin1String("rest"))
            QTest::mouseMove(m_window, centre);
        if (state == QLatin1String("pressed"))
            QTest::mousePress(m_window, Qt::LeftButton, {}, centre);
        settle();

        QCOMPARE(hex(backgroundOf(button)), hex(background));
        QCOMPARE(hex(glyphOf(button, glyph)), hex(glyphColor));

        // On screen: the background over the window colour near the button's corner, and for the
        // one-pixel glyphs drawn without anti-aliasing, the glyph's rows over that.
        const QImage shot = m_window->grabWindow();
        const QPoint corner = target->mapToScene(QPointF(3, 3)).toPoint();
        const QRgb shownBackground = over(background, windowColor);
        QVERIFY2(near(shot.pixel(corner), shownBackground),
                 qPrintable(hex(shot.pixel(corner)) + " vs " + hex(shownBackground)));
        if (glyph != "closeGlyph") {
            const QQuickItem *glyphItem = findItem(item(button), QString::fromLatin1(glyph));
            const QRectF box =
                glyphItem->mapRectToScene(QRectF(0, 0, glyphItem->width(), glyphItem->height()));
            const QRgb shownGlyph = over(glyphColor, shownBackground);
            int glyphRows = 0;
            for (int y = int(box.top()); y < int(box.bottom()); ++y) {
                const QRgb pixel = shot.pixel(int(box.center().x()), y);
                if (near(pixel, shownGlyph))
                    ++glyphRows;
                else
                    QVERIFY2(near(pixel, shownBackground), qPrintable(hex(pixel)));
            }
            QCOMPARE(glyphRows, glyph == "menuGlyph" ? 3 : 1);
        }
        if (state == QLatin1String("pressed"))
            QTest::mouseRelease(m_window, Qt::LeftButton, {}, QPoint(360, 300));
    }

    // Ease-out over 100 ms while the pointer is over the button, 200 ms once it has left.
    void backgroundTransition()
    {
        QVERIFY(load(platform::Os::Windows));
        const QPoint centre = centreOf(item("menuButton"));
        QTest::mouseMove(m_window, centre);
        settle();
        QCOMPARE(hex(backgroundOf("menuButton")), QStringLiteral("11ffffff"));

        QTest::mousePress(m_window, Qt::LeftButton, {}, centre);
        m_clock.advanceBy(50);
        // Half way through the time, ease-out is about 69 % of the way from 0x11 to 0x44; linear would be 50
        // %.
        const int halfWay = qAlpha(backgroundOf("menuButton"));
        QVERIFY2(halfWay > 0x11 + (0x44 - 0x11) * 6 / 10 && halfWay < 0x44,
                 qPrintable(QString::number(halfWay)));
        m_clock.advanceBy(50);
        QCOMPARE(hex(backgroundOf("menuButton")), QStringLiteral("44ffffff"));

        QTest::mouseRelease(m_window, Qt::LeftButton, {}, centre);
        QTest::mouseMove(m_window, QPoint(360, 300));
        m_clock.advanceBy(100);
        QVERIFY(qAlpha(backgroundOf("menuButton")) > 0);
        m_clock.advanceBy(100);
        QCOMPARE(hex(backgroundOf("menuButton")), QStringLiteral("00000000"));
    }

    void buttonActions()
    {
        QVERIFY(load(platform::Os::Windows));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(item("menuButton")));
        settle();
        QVERIFY(m_window->isVisible());
        QCOMPARE(m_window->windowStates(), Qt::WindowNoState);
        QCOMPARE(hex(backgroundOf("menuButton")), QStringLiteral("11ffffff"));
        // The menu opens under the button, inside the window; a click beside it only closes it.
        const QQuickItem *menu = item("windowMenu");
        QVERIFY(menu && menu->isVisible());
        const QRectF menuBox = menu->mapRectToScene(menu->boundingRect());
        QVERIFY(QRectF(0, 0, m_window->width(), m_window->height()).contains(menuBox));
        QVERIFY(menuBox.top() >=
                item("menuButton")->mapRectToScene(item("menuButton")->boundingRect()).bottom());
        QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(200, 300));
        QTRY_VERIFY(!item("windowMenu"));
        QCOMPARE(item("below")->property("clicks").toInt(), 0);

        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(item("minimizeButton")));
        QTRY_VERIFY(m_window->windowStates() & Qt::WindowMinimized);
        m_window->showNormal();

        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(item("closeButton")));
        QTRY_VERIFY(!m_window->isVisible());
        QCOMPARE(item("below")->property("clicks").toInt(), 0);
    }

    void moveAreaTogglesMaximise_data()
    {
        QTest::addColumn<platform::Os>("os");
        QTest::newRow("Windows") << platform::Os::Windows;
    }

    void moveAreaTogglesMaximise()
    {
        QFETCH(platform::Os, os);
        QVERIFY(load(os));
        const QPoint inStrip(20, 10);
        QTest::mouseDClick(m_window, Qt::LeftButton, {}, inStrip);
        QTRY_COMPARE(m_window->visibility(), QWindow::Maximized);
        QTest::mouseDClick(m_window, Qt::LeftButton, {}, inStrip);
        QTRY_COMPARE(m_window->visibility(), QWindow::Windowed);
        QCOMPARE(item("below")->property("presses").toInt(), 0);
    }

    void stripPerPlatform_data()
    {
        QTest::addColumn<platform::Os>("os");
        QTest::addColumn<double>("height");
        QTest::addColumn<bool>("buttonsShown");
#ifdef Q_OS_WIN
        // On Windows the system's own title bar at 100 %: caption, sizing frame and padded border
        // (31 on a stock Windows 10 or 11; Wine reports its own metrics).
        const double windows = GetSystemMetricsForDpi(SM_CYCAPTION, 96) +
                               GetSystemMetricsForDpi(SM_CYSIZEFRAME, 96) +
                               GetSystemMetricsForDpi(SM_CXPADDEDBORDER, 96);
#else
        const double windows = 31.0;
#endif
        QTest::newRow("Windows") << platform::Os::Windows << windows << true;
        // The system's title bar, with its own buttons, lies outside the window's content.
        QTest::newRow("macOS") << platform::Os::MacOS << 0.0 << false;
        QTest::newRow("Linux") << platform::Os::Linux << 0.0 << false;
    }

    void stripPerPlatform()
    {
        QFETCH(platform::Os, os);
        QFETCH(double, height);
        QFETCH(bool, buttonsShown);
        QVERIFY(load(os));
        const QQuickItem *topBar = item("topBar");
        QCOMPARE(topBar->height(), height);
        QCOMPARE(topBar->width(), 720.0);

        const QQuickItem *moveArea = item("moveArea");
        const QQuickItem *buttons = item("windowButtons");
        if (!buttonsShown) {
            QVERIFY(!moveArea && !buttons);
            // Nothing of the strip shows: it is the window colour all the way across.
            const QImage shot = m_window->grabWindow();
            for (int x = 0; x < 720; x += 7)
                QCOMPARE(hex(shot.pixel(x, 10)), hex(windowColor));
            return;
        }
        // The move area takes what the buttons leave.
        QCOMPARE(moveArea->width() + buttons->width(), 720.0);
        for (const char *name : {"minimizeButton", "menuButton", "closeButton"})
            QVERIFY(item(name)->isVisible());
        // Left to right: minimise, menu, close, ending at the right edge.
        const double minimize = item("minimizeButton")->mapToScene({0, 0}).x();
        const double menu = item("menuButton")->mapToScene({0, 0}).x();
        const QQuickItem *close = item("closeButton");
        QVERIFY(minimize < menu && menu < close->mapToScene({0, 0}).x());
        QCOMPARE(close->mapToScene({close->width(), 0}).x(), 720.0);
    }

    void glyphsKeepTheirSize_data()
    {
        QTest::addColumn<double>("stripHeight");
        QTest::newRow("Windows' own 31 px") << 31.0;
        QTest::newRow("Wine's 23 px") << 23.0;
        QTest::newRow("a strip of 12 px") << 12.0;
    }

    // Whatever height the system gives the strip, each glyph stays a 10 px square centred in its
    // button, and the menu's glyph keeps its 10 px width and at least as much height.
    void glyphsKeepTheirSize()
    {
        QFETCH(double, stripHeight);
        platform::setOsOverride(platform::Os::Windows);
        m_engine = std::make_unique<QQmlApplicationEngine>();
        findVelmoQmlModules(*m_engine);
        m_engine->loadData(buttonsQml);
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
        QVERIFY(m_window);
        m_window->setProperty("stripHeight", stripHeight);
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
        for (const auto &[buttonName, glyphName] :
             {std::pair{"minimizeButton", "minimizeGlyph"}, std::pair{"closeButton", "closeGlyph"},
              std::pair{"menuButton", "menuGlyph"}}) {
            const QQuickItem *button = item(buttonName);
            const QQuickItem *glyph = findItem(button, QString::fromLatin1(glyphName));
            QVERIFY2(glyph, glyphName);
            QCOMPARE(button->height(), stripHeight);
            QCOMPARE(glyph->width(), 10.0);
            if (QByteArray(glyphName) == "menuGlyph") {
                QVERIFY2(glyph->height() >= 10.0, qPrintable(QString::number(glyph->height())));
                continue;
            }
            QCOMPARE(glyph->height(), 10.0);
            const QPointF glyphCentre = glyph->mapToItem(button, QPointF(5, 5));
            // Centred to the pixel grid: half a pixel off where the room is odd.
            QVERIFY2(std::abs(glyphCentre.x() - button->width() / 2) <= 0.5 &&
                         std::abs(glyphCentre.y() - stripHeight / 2) <= 0.5,
                     qPrintable(QStringLiteral("%1 at %2,%3")
                                    .arg(QLatin1String(glyphName))
                                    .arg(glyphCentre.x())
                                    .arg(glyphCentre.y())));
        }
    }

    // The frameless window resizes from a 6 px band along each edge and a square at each corner,
    // each with the cursor of its direction, through the system's resize. A framed window has the
    // system's edges instead, and a maximised one none.
    void resizeBands_data()
    {
        QTest::addColumn<platform::Os>("os");
        QTest::newRow("Windows") << platform::Os::Windows;
        QTest::newRow("macOS") << platform::Os::MacOS;
        QTest::newRow("Linux") << platform::Os::Linux;
    }

    void resizeBands()
    {
        QFETCH(platform::Os, os);
        QList<Qt::Edges> asked;
        platform::window_shell::setSystemResizeHandler([&asked](QWindow &, Qt::Edges edges) {
            asked << edges;
            return true;
        });
        QVERIFY(load(os));
        struct Band
        {
            const char *name;
            Qt::Edges edges;
            Qt::CursorShape cursor;
            QRect rect;
        };
        const Band bands[] = {
            {"resizeTop", Qt::TopEdge, Qt::SizeVerCursor, QRect(6, 0, 708, 6)},
            {"resizeBottom", Qt::BottomEdge, Qt::SizeVerCursor, QRect(6, 506, 708, 6)},
            {"resizeLeft", Qt::LeftEdge, Qt::SizeHorCursor, QRect(0, 6, 6, 500)},
            {"resizeRight", Qt::RightEdge, Qt::SizeHorCursor, QRect(714, 6, 6, 500)},
            {"resizeTopLeft", Qt::TopEdge | Qt::LeftEdge, Qt::SizeFDiagCursor, QRect(0, 0, 6, 6)},
            {"resizeTopRight", Qt::TopEdge | Qt::RightEdge, Qt::SizeBDiagCursor, QRect(714, 0, 6, 6)},
            {"resizeBottomLeft", Qt::BottomEdge | Qt::LeftEdge, Qt::SizeBDiagCursor, QRect(0, 506, 6, 6)},
            {"resizeBottomRight", Qt::BottomEdge | Qt::RightEdge, Qt::SizeFDiagCursor, QRect(714, 506, 6, 6)},
        };
        const QQuickItem *below = item("below");

        if (os != platform::Os::Windows) {
            for (const Band &band : bands)
                QVERIFY2(!item(band.name), band.name);
            // The window's own edges are the content's.
            QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(2, 300));
            QCOMPARE(below->property("presses").toInt(), 1);
            QVERIFY(asked.isEmpty());
            return;
        }

        for (const Band &band : bands) {
            const QQuickItem *it = item(band.name);
            QVERIFY2(it && it->isVisible(), band.name);
            QCOMPARE(it->mapRectToScene(QRectF(0, 0, it->width(), it->height())), QRectF(band.rect));
            // Any point of the band, the outermost and the innermost pixel alike (QTest reads the
            // window's own corner, (0, 0), as its centre, so that corner is pointed at beside it).
            for (QPoint at : {band.rect.topLeft(), band.rect.bottomRight(), band.rect.center()}) {
                if (at.isNull())
                    at = QPoint(1, 0);
                QTest::mouseMove(m_window, at);
                QCOMPARE(m_window->cursor().shape(), band.cursor);
                QTest::mousePress(m_window, Qt::LeftButton, {}, at);
                QTest::mouseRelease(m_window, Qt::LeftButton, {}, at);
                QCOMPARE(asked.size() > 0 ? asked.last() : Qt::Edges(), band.edges);
            }
        }
        QCOMPARE(asked.size(), 3 * int(std::size(bands)));
        QCOMPARE(below->property("presses").toInt(), 0);
        // Just inside the bands, the content has the pointer again.
        QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(6, 300));
        QCOMPARE(below->property("presses").toInt(), 1);

        m_window->showMaximized();
        QTRY_COMPARE(m_window->visibility(), QWindow::Maximized);
        QVERIFY(!item("resizeLeft")->isVisible());
        QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(2, 300));
        QCOMPARE(below->property("presses").toInt(), 2);
        QCOMPARE(asked.size(), 3 * int(std::size(bands)));
    }

    // On Linux every pointer event at the top of the window reaches what lies below the strip; on
    // Windows the same events are the strip's.
    void pointerEventsAtTheTop_data()
    {
        QTest::addColumn<platform::Os>("os");
        QTest::addColumn<bool>("reachBelow");
        QTest::newRow("Linux") << platform::Os::Linux << true;
        QTest::newRow("Windows") << platform::Os::Windows << false;
    }

    void pointerEventsAtTheTop()
    {
        QFETCH(platform::Os, os);
        QFETCH(bool, reachBelow);
        QVERIFY(load(os));
        const QQuickItem *below = item("below");
        const int expected = reachBelow ? 1 : 0;
        for (const QPoint at : {QPoint(20, 5), QPoint(700, 5)}) {
            QTest::mouseMove(m_window, QPoint(360, 300));
            QTest::mouseMove(m_window, at);
            QCOMPARE(below->property("containsMouse").toBool(), reachBelow);
        }
        QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(20, 5));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, QPoint(700, 5));
        QCOMPARE(below->property("presses").toInt(), 2 * expected);
        QCOMPARE(below->property("releases").toInt(), 2 * expected);
        QCOMPARE(below->property("clicks").toInt(), 2 * expected);
        QTest::mouseDClick(m_window, Qt::LeftButton, {}, QPoint(300, 5));
        QCOMPARE(below->property("doubleClicks").toInt(), expected);
    }
};

QTEST_MAIN(TestWindowChrome)
#include "tst_window_chrome.moc"
