// SPDX-License-Identifier: MIT
#pragma once

#include <QtQml/qqml.h>

#include "providers/file_notifier.h"
#include "services/share_state.h"

class QJSEngine;
class QQmlEngine;

//! Makes the share state available to QML as the `FileNotifier` singleton: one notifier per view,
//! made the first time the screen reads it and torn down with the view.
struct FileNotifierSingleton
{
    Q_GADGET
    QML_FOREIGN(FileNotifier)
    QML_NAMED_ELEMENT(FileNotifier)
    QML_SINGLETON

public:
    //! The view's one notifier (engineScoped): made on the first read, gone with the engine.
    static FileNotifier *create(QQmlEngine *engine, QJSEngine *scriptEngine);
};

//! The type of the notifier's `state`, so QML knows its fields; only C++ makes one.
struct ShareStateForeign
{
    Q_GADGET
    QML_FOREIGN(ShareState)
    QML_NAMED_ELEMENT(ShareState)
    QML_UNCREATABLE("The share state belongs to the share flow")
};
