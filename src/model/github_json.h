// SPDX-License-Identifier: MIT
#pragma once

#include <concepts>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>

struct CreateFile;

//! Writes request bodies the way the GitHub API expects them: compact JSON, members whose value is
//! null left out at every depth, member order kept, non-ASCII text written as UTF-8 unescaped.
class GitHubJson final
{
public:
    GitHubJson() = delete;

    //! The JSON text (UTF-8) of `value` with null members dropped at every depth. Null elements of
    //! lists stay.
    [[nodiscard]] static QByteArray encode(const nlohmann::ordered_json &value);

    //! The JSON text of anything with a toJson(), a CreateFile among them.
    template <typename T>
    requires requires(const T &t)
    {
        {
            t.toJson()
            } -> std::convertible_to<nlohmann::ordered_json>;
    }
    [[nodiscard]] static QByteArray encode(const T &value)
    {
        return encode(nlohmann::ordered_json(value.toJson()));
    }

    //! The text of a CreateFile split around the value of "content", so a large content can be
    //! streamed between the two halves instead of being held in memory:
    //!
    //!     prefix + content + suffix == encode(file with that content)
    //!
    //! byte for byte, provided the streamed content is text that JSON writes unescaped (Base64 is).
    //! `prefix` ends with `"content":"` and `suffix` starts with the closing quotation mark. The
    //! content of `file` itself is ignored, so the caller can leave it empty.
    struct ContentFrame
    {
        QByteArray prefix;
        QByteArray suffix;
    };
    [[nodiscard]] static ContentFrame encodeAroundContent(const CreateFile &file);

private:
    [[nodiscard]] static nlohmann::ordered_json _checkObject(const nlohmann::ordered_json &value);
};

//! `dateTime` in UTC, ISO 8601 with a "T" and a trailing "Z", without fractional seconds:
//! 2024-03-03T13:05:09Z.
[[nodiscard]] QString dateToGitHubIso8601(const QDateTime &dateTime);
