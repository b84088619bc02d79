// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include "services/github_errors.h"
#include "services/github_reply.h"

class GithubApi;
class TransferControl;

//! Commits an archive as a new file through GitHub's contents API, its Base64 text streamed from
//! the file inside the JSON body.
class ContentsUpload final
{
public:
    ContentsUpload() = delete;

    //! The file GitHub made.
    struct Created
    {
        QString path;
        QString blobSha;
        QString downloadUrl;
    };

    //! PUTs the archive to FOLDER/ARCHIVE with `message`, each back-slash and control character of
    //! the archive's name made "_" (GithubNames::asPathPart). When the answer is lost (a dropped
    //! connection, or the network layer's own resend meeting the file it had just made), the file
    //! at that path counts as ours only if its blob sha is the archive's. A reply that names another
    //! path, or a download address that is not a link, is a ReplyError. Fails with GithubErrors'
    //! words, or CancelledError once `control` is cancelled.
    [[nodiscard]] static QCoro::Task<Created> upload(const GithubApi *api, QString archivePath,
                                                     QString folder, QString message,
                                                     TransferControl *control);

    //! The created file in a success reply; a ReplyError that says what is missing otherwise, and
    //! GithubErrors' words for a refusal.
    [[nodiscard]] static Created createdFromReply(const GithubReply &reply,
                                                  const GithubErrors::Context &context);

    //! The git blob sha-1 of a file: sha1("blob " + size + "\0" + bytes), in hex; read in pieces.
    [[nodiscard]] static QByteArray gitBlobSha(const QString &path);
};
