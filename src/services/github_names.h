// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

//! GitHub's rules for the names that go into its addresses: an account, a repository, one part of
//! a file's path. A name that breaks them never becomes part of an address, so nothing a setting,
//! a reply or the history holds can change where a request goes.
class GithubNames final
{
public:
    GithubNames() = delete;

    //! An account or organisation name as GitHub makes them: 1 to 39 ASCII letters, digits and
    //! single hyphens, neither first nor last.
    [[nodiscard]] static bool isOwner(const QString &name);
    //! A repository name as GitHub makes them: 1 to 100 ASCII letters, digits, "-", "_" and ".",
    //! but not "." or "..".
    [[nodiscard]] static bool isRepository(const QString &name);
    //! One part of a file's path between slashes: not empty, not "." or "..", and without a
    //! back-slash or a control character, which a network layer or a checkout may read as
    //! structure.
    [[nodiscard]] static bool isPathPart(const QString &part);
    //! A file's path whose every part between slashes is one.
    [[nodiscard]] static bool isPath(const QString &path);

    //! `name` with each back-slash and control character made "_": a file name that can be a part
    //! of a path on GitHub.
    [[nodiscard]] static QString asPathPart(QString name);

    static constexpr qsizetype ownerMaxLength = 39;
    static constexpr qsizetype repositoryMaxLength = 100;
};
