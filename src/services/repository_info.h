// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QString>

//! What GitHub says of the repository that receives the archives, as the token sees it.
struct RepositoryInfo
{
    //! "owner/name" as GitHub spells it.
    QString fullName;
    //! Its files' download addresses carry a short-lived token, and its release assets need a
    //! sign-in: links to them stop working for others.
    bool isPrivate = false;
    //! Whether the token may write to it; absent when GitHub did not say.
    std::optional<bool> canPush;
};
