// SPDX-License-Identifier: MIT
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

#include "errors/errors.h"

namespace platform {

void copyToClipboard(const QString &text)
{
    if (text.isEmpty())
        throw ArgumentError(QStringLiteral("Please enter a string"));
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

QString clipboardText()
{
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

} // namespace platform
