// SPDX-License-Identifier: MIT
#pragma once

#include <QCoroTask>
#include <QString>

#include "services/uploaded_share.h"

class GithubApi;

//! Takes a share back from GitHub: a committed file through the contents API's delete, which
//! leaves it in the repository's git history, a release asset for good.
class ShareDeletion final
{
public:
    ShareDeletion() = delete;

    //! Deletes `share` in the repository it went to, with `api`'s token. A committed file is deleted
    //! with `message` and the blob sha it was committed with, so a file committed over it since is
    //! left alone (GitHub refuses). What GitHub no longer has counts as deleted, once the repository
    //! itself answers and the token may write to it: GitHub answers 404 as well to a token that
    //! cannot see the repository or may only read it. Fails with GithubErrors' words; sends
    //! nothing, with an ArgumentError that says why, for a share whose repository, path or asset id
    //! is not one GitHub gives (GithubApi::repositoryUrl), so that the delete goes nowhere but to
    //! that share in that repository.
    [[nodiscard]] static QCoro::Task<void> deleteShare(const GithubApi *api, UploadedShare share,
                                                       QString message);

    //! "🗑️ -> 'NAME' | DATE": the upload's commit message with a waste-basket in place of the comet.
    [[nodiscard]] static QString message(const QString &name, const QString &date);
};
