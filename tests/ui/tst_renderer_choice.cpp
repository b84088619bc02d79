// SPDX-License-Identifier: MIT
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSignalSpy>
#include <QTest>

#include "app/startup.h"
#include "platform/os.h"

//! Which renderer the program's window takes. CTest runs this twice: offscreen with the software
//! renderer named in the environment (the choice is left to Qt), and on a virtual display with none
//! named, whose OpenGL is Mesa's llvmpipe, on the processor: there the software renderer is chosen,
//! where Qt would take OpenGL (as the painter items' run on the same display shows). The Windows
//! tests run it a third time, under Wine on Windows' own platform with none named
//! (VELMO_TEST_RENDERER=wine): there OpenGL on the basic render loop, where Qt would take Direct3D.
class TestRendererChoice final : public QObject
{
    Q_OBJECT

private slots:
    void theWindowDrawsWithTheRendererChosen()
    {
        const QByteArray expected = qgetenv("VELMO_TEST_RENDERER");
        const bool virtualDisplay = expected == "opengl" || expected == "wine";
        QVERIFY(!virtualDisplay || !qEnvironmentVariableIsSet("QT_QUICK_BACKEND"));
        if (virtualDisplay)
            QCOMPARE(platform::runsUnderWine(), expected == "wine");
        const QSGRendererInterface::GraphicsApi before = QQuickWindow::graphicsApi();
        QElapsedTimer clock;
        clock.start();
        chooseQuickRenderer();
        qInfo("the choice took %lld ms", clock.elapsed());
        if (!virtualDisplay)
            QCOMPARE(QQuickWindow::graphicsApi(), before);

        QQuickWindow window;
        window.resize(64, 64);
        QSignalSpy frames(&window, &QQuickWindow::frameSwapped);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(frames.count() > 0);
        if (expected == "wine") {
            QCOMPARE(window.rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
            QCOMPARE(qgetenv("QSG_RENDER_LOOP"), QByteArray("basic"));
        } else {
            QCOMPARE(window.rendererInterface()->graphicsApi(), QSGRendererInterface::Software);
        }
    }
};

QTEST_MAIN(TestRendererChoice)
#include "tst_renderer_choice.moc"
