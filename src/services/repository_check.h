// SPDX-License-Identifier: MIT
#pragma once

#include <QCoroTask>
#include <QString>

#include "services/settings.h"

//! What a token may do with a repository, in words a person acts on: the check the setup page runs
//! before the settings are saved. It reads the repository the way the share does.
class RepositoryCheck final
{
public:
    RepositoryCheck() = delete;

    enum class Outcome
    {
        //! Shares will work, and their links too.
        Good,
        //! Shares will work, but not as a person would expect (a private repository), or sealed shares
        //! will not.
        Warning,
        //! Shares will fail.
        Bad,
    };

    struct Verdict
    {
        Outcome outcome = Outcome::Bad;
        QString text;
    };

    //! Asks GitHub who the token of `settings` belongs to (GET /user), then what it may do with the
    //! repository they name (GET /repos/OWNER/REPO), and says what it found: the token is not valid;
    //! the repository does not exist or the token cannot see it; the token cannot write to it; it is
    //! private; or all is well, with the login. Any other failure is a Bad verdict in GitHub's words.
    //! For a public repository the token may write to, a line more tells what sealed shares will meet
    //! (GET /repos/OWNER/REPO/pages): Pages serves the page's branch; or, each a Warning since plain
    //! shares work all the same, it is off (and who turns it on), it publishes something else, or the
    //! answer did not tell.
    //! A private one's line says sealed shares need a public repository. Sends nothing that writes,
    //! never fails, and never holds the token.
    [[nodiscard]] static QCoro::Task<Verdict> run(Settings settings);
};
