// SPDX-License-Identifier: MIT
#include "app.h"

#include <QApplication>
#include <QQmlApplicationEngine>
#include <QUrl>

int runVelmo(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmo"));
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/Velmo/src/qml/Main.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    return QApplication::exec();
}
