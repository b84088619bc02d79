// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QString>

//! Feeds one untrusted input to the code that reads it and checks that only a documented outcome
//! came back. The libFuzzer harnesses and the unit test that replays the kept inputs share it, so
//! an input that once failed fails the same way in every build.
class FuzzInputs final
{
public:
    FuzzInputs() = delete;

    //! The `.env` text (UTF-8): every entry has a trimmed, non-empty key without "=", keys are
    //! unique, line feeds read the same as carriage return plus line feed, a line problem names a
    //! line of the text and a key it defines, and saving the three settings into the text rewrites
    //! no other line.
    [[nodiscard]] static QString dotEnvText(const QByteArray &input);

    //! A GitHub reply to the contents upload written "STATUS\nRETRY-AFTER\nBODY": a download
    //! address from a 2xx only, otherwise a ReplyError that carries the same status and one line a
    //! person can read (a NetworkError when there is no status).
    [[nodiscard]] static QString githubReply(const QByteArray &input);

    //! The body of a shortener's 201 reply: a short link that is not empty, nothing, or a ReplyError
    //! with status 201.
    [[nodiscard]] static QString shortenerReply(const QByteArray &input);

    //! Runs `check` on the bytes libFuzzer hands over and aborts with its complaint, if any.
    static int runForFuzzer(QString (*check)(const QByteArray &), const std::uint8_t *data, std::size_t size);
};
