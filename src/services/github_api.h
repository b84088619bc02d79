// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "services/github_errors.h"
#include "services/github_reply.h"
#include "services/github_request.h"
#include "services/http_client.h"
#include "services/repository_info.h"
#include "services/settings.h"

class TransferControl;

//! GitHub's REST API for the repository the settings name: sends each request through HttpClient
//! with the token, but only where GitHub is (a redirect elsewhere is not followed); reads the
//! repository. Each setting is read when a request needs it, so a missing one fails that request,
//! naming the key, before anything is sent.
class GithubApi final
{
public:
    explicit GithubApi(Settings settings);

    [[nodiscard]] QString token() const;
    [[nodiscard]] QString owner() const;
    [[nodiscard]] QString repo() const;
    //! "owner/name".
    [[nodiscard]] QString repository() const;
    [[nodiscard]] QUrl baseUrl() const;

    //! base + "/SEGMENT" for each of `segments`, each percent-encoded as one path segment, so any
    //! character of a name lands in the name. ArgumentError, and nothing is sent, for a segment
    //! that would change the address's structure once the network layer reads it (empty, "." or
    //! "..", a back-slash or a control character: GithubNames::isPathPart).
    [[nodiscard]] QUrl apiUrl(const QStringList &segments) const;
    //! base + "/repos/OWNER/REPO" + the segments, as apiUrl() builds them.
    [[nodiscard]] QUrl repositoryUrl(const QStringList &segments = {}) const;
    //! The same for the repository OWNER/REPO, whatever the settings name; ArgumentError when
    //! either is not a name by GitHub's rules (GithubNames).
    [[nodiscard]] QUrl repositoryUrl(const QString &owner, const QString &repo,
                                     const QStringList &segments = {}) const;

    //! Throws a ReplyError in GitHub's words, for a reply of `status` to an upload, unless
    //! `downloadUrl` is a link (WebLink) for this API's address.
    void requireDownloadLink(const QString &downloadUrl, int status) const;

    //! Whether the token may go to `target`: the API's own origin; for the public API also
    //! https://uploads.github.com, for any other API address also its host (same scheme or better).
    [[nodiscard]] static bool mayCarryToken(const QUrl &base, const QUrl &target);

    //! The headers GitHub recommends for its REST API.
    [[nodiscard]] static QList<QPair<QByteArray, QByteArray>> recommendedHeaders();

    //! How long a request may go without any byte moving before it is given up (60 s).
    void setTransferTimeout(std::chrono::milliseconds timeout) { m_transferTimeout = timeout; }
    [[nodiscard]] std::chrono::milliseconds transferTimeout() const { return m_transferTimeout; }
    //! How long GitHub's whole answer may take once the request's last byte went out (120 s),
    //! however busy its bytes: an answer trickled a byte at a time ends too.
    void setAnswerLimit(std::chrono::milliseconds limit) { m_answerLimit = limit; }

    //! Sends `request` with the token and the user agent and gives whatever came back; a refusal
    //! or a missing answer is the caller's to read (see GithubErrors). Throws before sending when a
    //! setting is missing or `target` may not see the token, CancelledError once `control` is
    //! cancelled (the request is aborted), and what the body device throws.
    [[nodiscard]] QCoro::Task<GithubReply> send(GithubRequest request,
                                                TransferControl *control = nullptr) const;

    //! GET /repos/OWNER/REPO: whether it is private and whether the token may push to it. Fails with
    //! GithubErrors' words.
    [[nodiscard]] QCoro::Task<RepositoryInfo> readRepository(TransferControl *control = nullptr) const;
    //! The repository in GitHub's reply; a ReplyError when the body is not a repository object.
    [[nodiscard]] static RepositoryInfo repositoryFromReply(const QByteArray &body);

    //! The context GithubErrors needs for a request about this repository.
    [[nodiscard]] GithubErrors::Context context(GithubErrors::Route route, qint64 size = -1) const;

private:
    Settings m_settings;
    HttpClient m_client;
    std::chrono::milliseconds m_transferTimeout{60000};
    std::chrono::milliseconds m_answerLimit{120000};
};
