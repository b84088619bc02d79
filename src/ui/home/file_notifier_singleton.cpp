// SPDX-License-Identifier: MIT
#include "ui/home/file_notifier_singleton.h"

#include "ui/common/engine_scoped.h"

FileNotifier *FileNotifierSingleton::create(QQmlEngine *engine, QJSEngine *scriptEngine)
{
    Q_UNUSED(scriptEngine)
    return engineScoped<FileNotifier>(engine);
}
