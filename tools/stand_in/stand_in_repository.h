// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

//! How a repository of the stand-in looks to the token it accepts.
struct StandInRepository
{
    //! Download addresses then carry a short-lived token, release assets need a sign-in.
    bool isPrivate = false;
    //! Whether the token may write to it: without, every write is refused with 403.
    bool canPush = true;
    //! Without any commit: it cannot hold a release until a file is committed.
    bool empty = false;
    //! Whether the token may turn GitHub Pages on (fine-grained "Pages: write").
    bool pagesWritable = true;
    //! Whether the token may write under .github/workflows/ (a fine-grained token's "Workflows:
    //! read and write"): without, GitHub answers such a write with 404.
    bool canWriteWorkflows = true;
    //! Whether the token may enable and disable the repository's workflows ("Actions: read and
    //! write"): without, 403.
    bool canWriteActions = true;
};
