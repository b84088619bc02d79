// SPDX-License-Identifier: MIT
#pragma once

#include <QQuickItem>
#include <QString>
#include <QStringList>
#include <QVariant>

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

//! Every text the items below `root` show or hold, depth first: their texts, their placeholders,
//! what a text field displays (a masked field shows its mask, not its text). A test reads it to know
//! that a secret is nowhere in the window.
inline QStringList textsBelow(const QQuickItem *root)
{
    QStringList texts;
    if (!root)
        return texts;
    for (QQuickItem *child : root->childItems()) {
        for (const char *property : {"text", "displayText", "placeholderText"}) {
            const QVariant value = child->property(property);
            if (value.isValid())
                texts << value.toString();
        }
        texts << textsBelow(child);
    }
    return texts;
}

} // namespace quick_support
