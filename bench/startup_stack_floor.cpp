// SPDX-License-Identifier: MIT
// A second floor for start-up: the least a program on Velmo's stack does to present a window with a
// line of text: linked with the libraries Velmo links (Widgets, Network, QCoro, libdeflate,
// qrcodegen), the application object the file dialog needs (Widgets), and the six font files
// Velmo packages. Timed as bench_startup.cpp is; it shows how much of the start-up the stack
// itself takes before any of Velmo's own work.
#include <QApplication>
#include <QFontDatabase>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include "first_frame.h"

int main(int argc, char **argv)
{
    platform::selectHeadlessDisplay();
    QApplication app(argc, argv);
    for (const char *file : {":/fonts/Poppins_200ExtraLight.ttf", ":/fonts/Poppins_300Light.ttf",
                             ":/fonts/Poppins_400Regular.ttf", ":/fonts/Poppins_500Medium.ttf",
                             ":/fonts/Poppins_700Bold.ttf", ":/fonts/MaterialIcons-Regular.ttf"})
        QFontDatabase::addApplicationFont(QString::fromLatin1(file));
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/floor/StackFloor.qml")));
    auto *window =
        engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    bench::exitAtFirstFrame(window);
    return QApplication::exec();
}
