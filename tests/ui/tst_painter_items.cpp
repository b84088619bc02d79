// SPDX-License-Identifier: MIT
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

#include "support/qml_warnings.h"
#include "ui/app/velmo_qml_types.h"

namespace {

const QByteArray sceneQml = R"(
import QtQuick
import Velmo

Window {
    width: 460
    height: 200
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
}
)";

} // namespace

//! The painters as QML types: each shows its picture at the item's size, the ripple repaints on
//! every write of its animation value, and a glow changed while hidden shows its new look.
class TestPainterItems final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;

private slots:
    void initTestCase()
    {
        registerVelmoQmlTypes();
        QTest::failOnWarning(QRegularExpression(QStringLiteral(".+")));
        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->addImportPath(QStringLiteral("qrc:/"));
        m_engine->loadData(sceneQml);
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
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
        QCOMPARE(shot.pixel(100 + 11, 150), qRgb(10, 10, 10));
        QCOMPARE(shot.pixel(100 + 13, 150), 0xFF000000u);
    }

    void rippleRepaintsOnEveryWrite()
    {
        QQuickItem *ripple = m_window->findChild<QQuickItem *>(QStringLiteral("ripple"));
        QVERIFY(ripple);
        QSignalSpy changed(ripple, SIGNAL(animationValueChanged()));
        QSignalSpy frames(m_window, &QQuickWindow::afterRendering);

        ripple->setProperty("animationValue", 1.0);
        QCOMPARE(changed.count(), 1);
        QTRY_VERIFY(frames.count() > 0);
        QCOMPARE(m_window->grabWindow().pixel(100 + 11, 150), 0xFF000000u);

        // The same value again: no change to announce, but the halo still repaints.
        frames.clear();
        ripple->setProperty("animationValue", 1.0);
        QCOMPARE(changed.count(), 1);
        QTRY_VERIFY(frames.count() > 0);
    }

    void aGlowChangedWhileHiddenShowsItsNewLookWhenShown()
    {
        QQuickItem *glow = m_window->findChild<QQuickItem *>(QStringLiteral("glow"));
        QVERIFY(glow);
        const QPoint centre = glow->mapToScene(QPointF(glow->width() / 2, glow->height() / 2)).toPoint();
        QTRY_VERIFY(qAlpha(m_window->grabWindow().pixel(centre)) == 255 &&
                    qRed(m_window->grabWindow().pixel(centre)) > 60);

        // Hidden the way the QR card's glow is: with the item around it.
        QQuickItem *holder = m_window->findChild<QQuickItem *>(QStringLiteral("glowHolder"));
        holder->setVisible(false);
        QTRY_COMPARE(m_window->grabWindow().pixel(centre), 0xFF000000u);
        glow->setProperty("color", QColor(0, 0, 255));
        glow->setProperty("blurRadius", 4.0);
        QSignalSpy frames(m_window, &QQuickWindow::afterRendering);
        QTRY_VERIFY(frames.count() > 0);
        holder->setVisible(true);
        QTRY_VERIFY(qBlue(m_window->grabWindow().pixel(centre)) > 200);
        QCOMPARE(qRed(m_window->grabWindow().pixel(centre)), 0);
    }
};

QTEST_MAIN(TestPainterItems)
#include "tst_painter_items.moc"
