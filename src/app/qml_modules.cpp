// SPDX-License-Identifier: MIT
#include "app/qml_modules.h"

#include <QQmlEngine>

void findVelmoQmlModules(QQmlEngine &engine)
{
    // Qt 6.4 looks for modules in the resources only under qrc:/qt-project.org/imports.
    engine.addImportPath(QStringLiteral("qrc:/"));
}
