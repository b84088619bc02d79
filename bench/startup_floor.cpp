// SPDX-License-Identifier: MIT
// The floor for start-up: the least a Qt Quick program does to present a window with a line of
// text, built with the same flags as Velmo and timed the same way (see bench_startup.cpp).
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include "first_frame.h"

int main(int argc, char **argv)
{
    platform::selectHeadlessDisplay();
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/floor/Floor.qml")));
    auto *window =
        engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(engine.rootObjects().first());
    if (!window)
        return 1;
    bench::exitAtFirstFrame(window);
    return QGuiApplication::exec();
}
