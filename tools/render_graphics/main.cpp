// SPDX-License-Identifier: MIT
// Writes PNGs of every painted picture at a few sizes, and of the title bar in each button state as
// it looks on Windows, into the folder given on the command line:
//
//   velmo_render_graphics <output folder>

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTextStream>

#include <functional>

#include "app/qml_modules.h"
#include "painters/done_icon_painter.h"
#include "painters/drop_icon_painter.h"
#include "painters/menu_glyph_painter.h"
#include "painters/palette.h"
#include "painters/ripple_painter.h"
#include "painters/tooltip_painter.h"
#include "painters/velmo_logo_painter.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "quick_support/quick_items.h"

using quick_support::findItem;

namespace {

using Paint = std::function<void(QPainter &, QSizeF)>;

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

void save(const QImage &image, const QDir &folder, const QString &name)
{
    const QString path = folder.filePath(name + QStringLiteral(".png"));
    if (!image.save(path))
        qFatal("could not write %s", qPrintable(path));
    out() << path << '\n';
}

//! Paints on the screen's brand purple, as the home screen shows the pictures; small pictures also
//! get an enlarged copy whose pixels are blown up without smoothing.
void renderPicture(const QDir &folder, const QString &name, const Paint &paint, QSize size, int enlarge = 1)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor::fromRgba(painters::brandPurple));
    QPainter painter(&image);
    paint(painter, QSizeF(size));
    painter.end();
    const QString base = QStringLiteral("%1_%2x%3").arg(name).arg(size.width()).arg(size.height());
    save(image, folder, base);
    if (enlarge > 1)
        save(image.scaled(size * enlarge, Qt::IgnoreAspectRatio, Qt::FastTransformation), folder,
             base + QStringLiteral("_x%1").arg(enlarge));
}

void renderPainters(const QDir &folder)
{
    const QList<QSize> iconSizes{{48, 48}, {256, 256}, {512, 256}, {200, 320}};
    for (const QSize size : iconSizes) {
        renderPicture(folder, QStringLiteral("logo"), painters::velmo_logo::paint, size,
                      size.width() < 100 ? 4 : 1);
        renderPicture(folder, QStringLiteral("drop"), painters::drop_icon::paint, size,
                      size.width() < 100 ? 4 : 1);
        renderPicture(folder, QStringLiteral("done"), painters::done_icon::paint, size,
                      size.width() < 100 ? 4 : 1);
    }
    for (const double v : {0.0, 0.4, 0.875, 0.9, 1.0}) {
        const Paint ripple = [v](QPainter &p, QSizeF s) {
            painters::ripple::paint(p, s, v);
        };
        renderPicture(folder, QStringLiteral("ripple_v%1").arg(v), ripple, QSize(512, 512));
        renderPicture(folder, QStringLiteral("ripple_v%1").arg(v), ripple, QSize(900, 512));
    }
    for (const QSize size : {QSize(220, 55), QSize(160, 55), QSize(400, 55)})
        renderPicture(folder, QStringLiteral("tooltip"), painters::tooltip::paint, size, 3);
    const Paint menu = [](QPainter &p, QSizeF s) {
        painters::menu_glyph::paint(p, s, QColor::fromRgba(0x77FFFFFF));
    };
    renderPicture(folder, QStringLiteral("menu_glyph"), menu, QSize(10, 11), 12);
    renderPicture(folder, QStringLiteral("menu_glyph"), menu, QSize(10, 30), 12);
}

const QByteArray titleBarQml = R"(
import QtQuick
import Velmo.Common
import Velmo.Chrome

Window {
    width: 720
    height: 120
    visible: true
    color: "#7d5dec"
    WindowTopBar {
        objectName: "topBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
    }
}
)";

void renderTitleBar(const QDir &folder, platform::Os os, const QString &platformName)
{
    platform::setOsOverride(os);
    QQmlApplicationEngine engine;
    findVelmoQmlModules(engine);
    engine.loadData(titleBarQml);
    if (engine.rootObjects().isEmpty())
        qFatal("the title bar scene did not load");
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!QTest::qWaitForWindowExposed(window))
        qFatal("the title bar window was never shown");
    const QQuickItem *topBar = findItem(window->contentItem(), QStringLiteral("topBar"));
    const int stripHeight = qMax(1, int(topBar->height()));
    const QPoint away(360, 100);

    const auto shoot = [&](const QString &state) {
        QTest::qWait(300); // lets the background transitions finish
        const QImage strip = window->grabWindow().copy(0, 0, 720, stripHeight);
        save(strip, folder, QStringLiteral("titlebar_%1_%2").arg(platformName, state));
        // The buttons' end, enlarged so a person can read the glyphs.
        const QImage buttons = strip.copy(720 - 160, 0, 160, stripHeight);
        save(buttons.scaled(buttons.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation), folder,
             QStringLiteral("titlebar_%1_%2_buttons_x4").arg(platformName, state));
    };

    QTest::mouseMove(window, away);
    shoot(QStringLiteral("rest"));
    if (os != platform::Os::Windows)
        return;
    for (const char *name : {"minimizeButton", "menuButton", "closeButton"}) {
        const QQuickItem *button = findItem(window->contentItem(), QString::fromLatin1(name));
        const QPoint centre =
            button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint();
        QTest::mouseMove(window, centre);
        shoot(QStringLiteral("%1_hover").arg(QLatin1String(name)));
        QTest::mousePress(window, Qt::LeftButton, {}, centre);
        shoot(QStringLiteral("%1_pressed").arg(QLatin1String(name)));
        // Releasing away from the button, so neither minimise nor close acts.
        QTest::mouseMove(window, away);
        QTest::mouseRelease(window, Qt::LeftButton, {}, away);
    }
}

} // namespace

int main(int argc, char **argv)
{
    // A tool that only writes files: it never needs a real display.
    platform::selectHeadlessDisplay();
    QGuiApplication app(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    if (argc != 2) {
        QTextStream(stderr) << "usage: velmo_render_graphics <output folder>\n";
        return 2;
    }
    QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral(".")))
        qFatal("could not create %s", argv[1]);

    renderPainters(folder);
    renderTitleBar(folder, platform::Os::Windows, QStringLiteral("windows"));
    renderTitleBar(folder, platform::Os::MacOS, QStringLiteral("macos"));
    renderTitleBar(folder, platform::Os::Linux, QStringLiteral("linux"));
    return 0;
}
