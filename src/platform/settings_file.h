// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include "platform/dotenv.h"

//! The settings file (`.env`): where it is, what it holds as DotEnv reads it, and its values changed
//! as a careful person editing it would: the line that defines each key gets the new value, every
//! other line (comments, other keys, their order, the line ends) stays as it was, and the file is
//! replaced whole or not at all, readable and writable by its owner only.
class SettingsFile final
{
public:
    //! What the file holds: its entries in file order, where each stands and what reads wrongly.
    struct Contents
    {
        DotEnv::Entries entries;
        DotEnv::Lines lines;
    };

    //! The user's file: `.env` in the configuration folder of the application as it is named now
    //! ("Velmo": on Linux $XDG_CONFIG_HOME/Velmo/.env).
    SettingsFile();
    explicit SettingsFile(QString path);

    [[nodiscard]] const QString &path() const { return m_path; }

    //! Reads and parses the file. A missing file is a NotFoundError naming the path, an empty one an
    //! EmptyFileError, one that cannot be read a FileSystemError.
    [[nodiscard]] Contents read() const;

    //! Reads the file (none counts as empty), puts `values` in (withValues) and writes it back
    //! through a temporary file in the same folder, owner-only, renamed over the old one; makes the
    //! folder when it is missing. FileSystemError naming the path; withValues' ArgumentError.
    void write(const DotEnv::Entries &values) const;

    //! `text` read as read() reads the file's.
    [[nodiscard]] static Contents parse(const QString &text);

    //! `text` with the line that defines each key of `values` (its first definition, the one that is
    //! read) set to that value, keeping its `export` and its trailing comment; keys that no line
    //! defines are added at the end, in order. ArgumentError naming the key when a value cannot be
    //! written so that it reads back the same (a line break in it, for example).
    [[nodiscard]] static QString withValues(const QString &text, const DotEnv::Entries &values);

private:
    QString m_path;
};
