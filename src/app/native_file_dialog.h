// SPDX-License-Identifier: MIT
#pragma once

#include "platform/file_dialog.h"

//! The platform's own open-file dialog: any file type, several files at once, no start folder,
//! and the title "File Picker" on Windows.
class NativeFileDialog final : public FileDialog
{
public:
    [[nodiscard]] QCoro::Task<std::optional<QStringList>> getOpenFileNames() override;
};
