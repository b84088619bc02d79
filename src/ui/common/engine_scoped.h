// SPDX-License-Identifier: MIT
#pragma once

#include <QJSEngine>
#include <QQmlEngine>

//! The one T of `engine` (a page switcher, a share state's holder: what a view has once), made on
//! first use as a child of the engine and owned by C++, so that QML's singleton and the C++ side of
//! the view find the same object without naming it, and it outlives every item the engine made.
template <typename T> [[nodiscard]] T *engineScoped(QQmlEngine *engine)
{
    if (auto *existing = engine->findChild<T *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    auto *made = new T(engine);
    QJSEngine::setObjectOwnership(made, QJSEngine::CppOwnership);
    return made;
}
