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

    //! A line that reads, but not as its writer meant: the entry it gives is kept as the format says,
    //! and the problem is told to the person who can mend the file.
    struct LineProblem
    {
        //! 1-based, as an editor counts.
        int line = 0;
        QString key;
        //! What is wrong, in words; never the line's value, which may be the token.
        QString message;

        friend bool operator==(const LineProblem &, const LineProblem &) = default;
    };

    //! Where each kept entry was read, and what reads wrongly; the entries themselves are parse()'s.
    struct Lines
    {
        //! Key to its 1-based line, for the kept (first) definition of each key.
        std::vector<std::pair<QString, int>> lineOfKey;
        std::vector<LineProblem> problems;
    };

    //! Parses `.env` text into its entries, in file order, first occurrence of a key kept.
    [[nodiscard]] static Entries parse(const QString &text);
    //! The same, also telling where each kept entry stands and which lines read wrongly.
    [[nodiscard]] static Entries parse(const QString &text, Lines &lines);
    //! The key one line of `.env` text defines, read as parse() reads it; nothing for a line that
    //! defines none (a comment, a blank line, a line without "=").
    [[nodiscard]] static std::optional<QString> keyOfLine(const QString &line);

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
    //! Where the loaded entries stand and which lines read wrongly.
    [[nodiscard]] const Lines &lines() const { return m_lines; }

private:
    Entries m_entries;
    Lines m_lines;
    bool m_loaded = false;
};

//! The process-wide settings.
[[nodiscard]] DotEnv &dotenv();

//! Where the settings file lives: `.env` in the user's configuration folder for the application
//! "Velmo" (on Linux $XDG_CONFIG_HOME/Velmo/.env).
[[nodiscard]] QString settingsFilePath();
