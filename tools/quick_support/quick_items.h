// SPDX-License-Identifier: MIT
#pragma once

#include <QQuickItem>
#include <QString>

namespace quick_support {

//! The first item named `name` in the visual tree below `root`, depth first, or null. The visual
//! tree, not the QObject one: an item a Loader makes is not a QObject child of the page.
inline QQuickItem *findItem(const QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    for (QQuickItem *child : root->childItems()) {
        if (child->objectName() == name)
            return child;
        if (QQuickItem *found = findItem(child, name))
            return found;
    }
    return nullptr;
}

} // namespace quick_support
