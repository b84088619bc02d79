// SPDX-License-Identifier: MIT
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace testing {

//! Whether this platform refuses a file at the relative path `path` (folders split by "/"): on
//! Windows a part holding < > : " \ | ? * or a control character, ending in a dot or a space, or
//! naming a device (CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, with any extension). No
//! person there can have such a file to share. Elsewhere every name without NUL goes.
[[nodiscard]] inline bool platformRefusesFileName(const QString &path)
{
#ifdef Q_OS_WIN
    static const QString forbidden = QStringLiteral("<>:\"\\|?*");
    static const QRegularExpression device(QStringLiteral("^(CON|PRN|AUX|NUL|COM[1-9]|LPT[1-9])(\\..*)?$"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (const QString &part : path.split(u'/')) {
        for (const QChar c : part) {
            if (c.unicode() < 0x20 || forbidden.contains(c))
                return true;
        }
        if (part.endsWith(u'.') || part.endsWith(u' ') || device.match(part).hasMatch())
            return true;
    }
    return false;
#else
    return path.contains(QChar(u'\0'));
#endif
}

} // namespace testing
