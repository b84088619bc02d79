// SPDX-License-Identifier: MIT
#pragma once

#include <QCoroTask>
#include <QString>

#include "services/settings.h"

//! Velmo's GitHub Actions workflow that deletes expired shares while Velmo is closed: its text (the
//! script of expire_shares.py in a job GitHub starts about every hour), putting it into the
//! repository the settings name and keeping it there and running, taking it out again, and what
//! GitHub's answers tell of whether the token may write it.
class ExpiryWorkflow final
{
public:
    ExpiryWorkflow() = delete;

    //! Where it lives in the repository, and its file name there.
    static const QString path;
    static const QString fileName;
    //! The version of the workflow this Velmo writes; a repository that holds an older one gets
    //! this one, a newer one (from a newer Velmo) is left alone.
    static constexpr int version = 1;

    enum class Outcome
    {
        //! It is in place and GitHub runs it (or will, once it has taken in the new file).
        Good,
        //! It is in place, but GitHub does not run it or Velmo cannot tell; the words say what to do.
        Warning,
        //! It is not in place: the words say why.
        Bad,
    };

    struct Report
    {
        Outcome outcome = Outcome::Bad;
        QString text;
    };

    //! The Python script the job runs (expire_shares.py, built in).
    [[nodiscard]] static QString script();
    //! The workflow file for the repository "owner/name": its schedule at the minute cronMinute()
    //! gives, the script inline, nothing downloaded.
    [[nodiscard]] static QString text(const QString &repository);
    //! An odd minute of the hour, the same for a repository every time: scheduled runs of many
    //! repositories do not all start together, nor at the full hour, when GitHub is busiest.
    [[nodiscard]] static int cronMinute(const QString &repository);
    //! The version a workflow text names in its "# velmo-expire-version: N" line; 0 when none.
    [[nodiscard]] static int versionOf(const QString &text);
    //! The commit message of the workflow's file, in the style of the upload's, with the reason.
    [[nodiscard]] static QString commitMessage(const QString &date);

    //! Puts the workflow into the repository the settings name when it is missing or older than
    //! this Velmo's (`date` dates the commit), then looks at what GitHub makes of it: a workflow
    //! GitHub disabled after 60 days without activity is enabled again, and one that cannot be, or
    //! that someone disabled by hand, is a Warning that says how to enable it. A refused write is a
    //! Bad report naming the permission it takes. Never throws.
    [[nodiscard]] static QCoro::Task<Report> place(Settings settings, QString date);

    //! Takes the workflow out of the repository again (Good when there is none). Never throws.
    [[nodiscard]] static QCoro::Task<Report> remove(Settings settings, QString date);

    //! What can be learnt without writing: a classic token's scopes (GitHub names them in the
    //! X-OAuth-Scopes header of every answer), whether this Velmo's workflow is already in place,
    //! and what GitHub says of its state. A fine-grained token's permissions GitHub tells nowhere:
    //! then, unless nothing needs writing, a Warning says what permission the token needs and that
    //! Save tells whether GitHub took the file. Never throws.
    [[nodiscard]] static QCoro::Task<Report> check(Settings settings);
};
