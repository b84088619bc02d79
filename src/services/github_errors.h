// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include "services/github_reply.h"

//! GitHub's answers in the words a person acts on: one table from a refusing status (or no answer
//! at all) to a short text whose first part says what to do or what happened. Shared by everything
//! that talks to GitHub, so the same answer always reads the same.
class GithubErrors final
{
public:
    GithubErrors() = delete;

    //! What the failed request was for: it decides what 403, 404 and a refusal for size mean.
    enum class Route
    {
        //! Reading or writing the repository named by the settings (its releases included).
        Repository,
        //! Committing the archive through the contents API.
        Contents,
        //! Uploading the archive as a release asset.
        ReleaseAsset,
    };

    struct Context
    {
        Route route = Route::Repository;
        //! "owner/name" of the repository the request was for.
        QString repository;
        //! The archive's size in bytes, for an upload; -1 otherwise.
        qint64 size = -1;
    };

    //! GitHub's limit for one release asset.
    static constexpr qint64 assetLimit = qint64(2) << 30;
    //! GitHub's documented limit for one file of the contents API.
    static constexpr qint64 contentsLimit = qint64(100) << 20;

    //! The words for `reply`, which is not a success.
    [[nodiscard]] static QString describe(const GithubReply &reply, const Context &context);
    //! Throws describe()'s words: a ReplyError with the status when GitHub answered, otherwise a
    //! NetworkError.
    [[noreturn]] static void raise(const GithubReply &reply, const Context &context);

    //! GitHub's "message" with the "errors" it lists, on one line; empty when the body has none.
    [[nodiscard]] static QString messageOf(const QByteArray &body);
    //! Whether a 403 or 429 is GitHub's rate limit rather than a refusal.
    [[nodiscard]] static bool isRateLimit(const GithubReply &reply);
    //! Whether the connection broke off before an answer came: the request may have been done.
    [[nodiscard]] static bool isConnectionDropped(const GithubReply &reply);
    //! Whether GitHub refused the request for the size of its body.
    [[nodiscard]] static bool isTooLarge(const GithubReply &reply);

    //! "The token cannot write to OWNER/NAME: ...", naming the key to check.
    [[nodiscard]] static QString tokenCannotWrite(const QString &repository);
    //! "Too large for GitHub: SIZE (limit 2 GiB per release asset)."
    [[nodiscard]] static QString tooLargeForAsset(qint64 size, qint64 limit = assetLimit);
    //! A size as a person reads it: "45.2 MiB".
    [[nodiscard]] static QString formatSize(qint64 bytes);
};
