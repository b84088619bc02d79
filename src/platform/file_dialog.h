// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QCoroTask>
#include <QStringList>

//! The open-file dialog as the share flow needs it; tests put a scripted one in its place.
class FileDialog
{
public:
    virtual ~FileDialog() = default;

    //! Lets the user pick any number of files of any type and gives their full paths in the
    //! dialog's order, or nothing when the dialog was cancelled.
    [[nodiscard]] virtual QCoro::Task<std::optional<QStringList>> getOpenFileNames() = 0;
};
