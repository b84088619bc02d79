// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include "platform/dotenv.h"

//! Puts values into the user's `.env` as a careful person editing it would: the line that defines
//! each key gets the new value, every other line (comments, other keys, their order, the line ends)
//! stays as it was, and the file is replaced whole or not at all.
class SettingsFileWriter final
{
public:
    SettingsFileWriter() = delete;

    //! `text` with the line that defines each key of `values` (its first definition, the one that is
    //! read) set to that value, keeping its `export` and its trailing comment; keys that no line
    //! defines are added at the end, in order. ArgumentError naming the key when a value cannot be
    //! written so that it reads back the same (a line break in it, for example).
    [[nodiscard]] static QString withValues(const QString &text, const DotEnv::Entries &values);

    //! Reads the file at `path` (none counts as empty), puts `values` in and writes it back through
    //! a temporary file in the same folder, readable and writable by its owner only, renamed over
    //! the old one; makes the folder when it is missing. FileSystemError naming the path.
    static void save(const QString &path, const DotEnv::Entries &values);
};
