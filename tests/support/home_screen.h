// SPDX-License-Identifier: MIT
#pragma once

#include <QDir>
#include <QStringList>
#include <QTemporaryDir>

#include "quick_support/window_driver.h"
#include "support/linux_tools.h"

namespace testing {

//! The home screen as a person reads it off the window: which emblem shows, whether a toast is on
//! screen, what the QR code in the frame says.
class HomeScreen final : public quick_support::WindowDriver
{
public:
    using WindowDriver::WindowDriver;

    //! The names of the emblem's pictures that show ("logo", "dropIcon", "doneIcon"), comma-joined.
    [[nodiscard]] QString emblemShown() const
    {
        QStringList visible;
        for (const char *name : {"logo", "dropIcon", "doneIcon"}) {
            if (shown(QString::fromLatin1(name)))
                visible << QString::fromLatin1(name);
        }
        return visible.join(QLatin1Char(','));
    }

    [[nodiscard]] bool toastShowing() const
    {
        return item(QStringLiteral("toastLayer"))->property("showing").toBool();
    }

    //! The window as drawn, read by zbarimg; "" when it finds no code.
    [[nodiscard]] QString decodeQrInWindow() const
    {
        QTemporaryDir folder;
        const QString path = QDir(folder.path()).filePath(QStringLiteral("frame.png"));
        if (!window()->grabWindow().save(path))
            return QStringLiteral("<frame not written>");
        // White modules on a darker ground: the scanner must look for light-on-dark codes too.
        const ToolRun zbar = runLinuxTool(
            QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"),
                                        QStringLiteral("--nodbus"), QStringLiteral("-Stest-inverted"), path});
        return QString::fromUtf8(zbar.out).trimmed();
    }
};

} // namespace testing
