// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QString>

//! The settings map loaded once at start-up from the user's `.env` file (KEY=VALUE lines).
class DotEnv final
{
public:
    using Entries = std::vector<std::pair<QString, QString>>;

    //! Parses `.env` text into its entries, in file order, first occurrence of a key kept.
    [[nodiscard]] static Entries parse(const QString &text);

    //! Clears the map, reads and parses the file, then marks the settings loaded. A missing file is
    //! a NotFoundError naming the path; an empty one an EmptyFileError.
    void load(const QString &path);
    //! Same as load(), from text already in memory (tests and tools).
    void loadFromText(const QString &text);
    //! Forgets every entry and marks the settings not loaded.
    void clear();

    [[nodiscard]] bool isLoaded() const { return m_loaded; }
    //! The value of `key`, absent when the file did not define it. NotInitializedError before load.
    [[nodiscard]] std::optional<QString> value(const QString &key) const;
    [[nodiscard]] const Entries &entries() const { return m_entries; }

private:
    Entries m_entries;
    bool m_loaded = false;
};

//! The process-wide settings.
[[nodiscard]] DotEnv &dotenv();

//! Where the settings file lives: `.env` in the user's configuration folder for the application
//! "Velmo" (on Linux $XDG_CONFIG_HOME/Velmo/.env).
[[nodiscard]] QString settingsFilePath();
