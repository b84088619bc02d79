// SPDX-License-Identifier: MIT
#include "app/native_file_dialog.h"

#include <QFileDialog>

#include "platform/os.h"

QCoro::Task<std::optional<QStringList>> NativeFileDialog::getOpenFileNames()
{
    const QString title = platform::isWindows() ? QStringLiteral("File Picker") : QString();
    const QStringList chosen = QFileDialog::getOpenFileNames(nullptr, title);
    if (chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen;
}
