// SPDX-License-Identifier: MIT
#include "ui/app/file_notifier_singleton.h"

FileNotifier *FileNotifierSingleton::create(QQmlEngine *engine, QJSEngine *scriptEngine)
{
    Q_UNUSED(engine)
    Q_UNUSED(scriptEngine)
    return new FileNotifier();
}
