// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QString>
#include <nlohmann/json.hpp>

//! The body of GitHub's request that creates one file through the contents API.
struct CreateFile final
{
    //! Repository path: the random folder, "/", the archive's name.
    QString path;
    //! Commit message.
    QString message;
    //! Base64 of the file's bytes.
    QString content;
    std::optional<QString> branch;
    //! Any JSON value; written through the same rules as the rest of the body.
    std::optional<nlohmann::ordered_json> committer;

    //! The five members path, message, content, branch, committer in this order, nulls included:
    //! leaving the nulls out is the encoder's work.
    [[nodiscard]] nlohmann::ordered_json toJson() const;
};
