// SPDX-License-Identifier: MIT
// The floor for an idle window: a Qt Quick window of Velmo's size whose only work is one animation
// that runs for ever (a white disc that grows and starts again), built with the same flags as
// Velmo. It runs until it is ended; bench/run reads its processor time from outside.
#include <QGuiApplication>
#include <QQmlApplicationEngine>

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/floor/IdleFloor.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return QGuiApplication::exec();
}
