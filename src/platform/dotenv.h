// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QString>

//! The reader of the `.env` dialect (KEY=VALUE lines, comments, quotes, `export`, `$NAME`
//! references, the first definition of a key kept): text in, entries out, nothing kept.
class DotEnv final
{
public:
    DotEnv() = delete;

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
};
