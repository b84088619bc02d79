// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "stand_in_answer.h"
#include "stand_in_control.h"
#include "stand_in_fault.h"
#include "stand_in_faults.h"
#include "stand_in_repository.h"
#include "stand_in_request.h"
#include "stand_in_request_log.h"

class StandInGitHub;
class StandInHttpServer;
class StandInRelay;
class StandInShortener;

//! A loopback HTTP server that speaks the part of GitHub's API (repositories, contents, releases,
//! release assets on an uploads origin of its own) and of the link shortener's API that Velmo
//! uses, with switches for faults, for tests, benchmarks and the demo. It sends each request to
//! its service, playing the fault switched on for it, and the /_stand_in/ requests to the control.
class StandInServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StandInServer)

public:
    using Service = StandInService;
    using Request = StandInRequest;

    explicit StandInServer(QObject *parent = nullptr);
    ~StandInServer() override;

    //! Listens on 127.0.0.1 at `port` (0: chosen by the system). False when that fails.
    [[nodiscard]] bool start(quint16 port = 0);
    [[nodiscard]] quint16 port() const { return m_port; }
    //! The origin, "http://127.0.0.1:PORT".
    [[nodiscard]] QUrl origin() const;
    //! What GITHUB_API_BASE_URL points at: the origin itself, as GitHub serves its API at the root.
    [[nodiscard]] QUrl githubApiBaseUrl() const { return origin(); }
    //! What SHORTENER_BASE_URL points at, ending with a slash.
    [[nodiscard]] QUrl shortenerBaseUrl() const;
    //! Where release assets are uploaded: "http://127.0.0.1:PORT" on a port of its own.
    [[nodiscard]] QUrl uploadsOrigin() const;
    //! The GitHub Pages sites, "http://127.0.0.1:PORT/REPO/" each, as "https://OWNER.github.io/REPO/".
    [[nodiscard]] QUrl pagesOrigin() const;
    //! Where the API's asset downloads redirect to, as GitHub's storage of release assets.
    [[nodiscard]] QUrl objectsOrigin() const;

    //! The token the GitHub side accepts ("token T" or "Bearer T").
    void setToken(const QString &token);
    //! The login of the account the token belongs to, as GET /user tells it ("velmo-demo").
    void setLogin(const QString &login);
    [[nodiscard]] const QString &token() const;
    //! Makes a repository exist, or changes how it looks; names compare without regard to case,
    //! as on GitHub.
    void addRepository(const QString &owner, const QString &name, const StandInRepository &looks = {});

    //! Makes the token a classic one with these scopes (StandInAccount::setClassicScopes), or a
    //! fine-grained one again with nothing.
    void setClassicScopes(std::optional<QStringList> scopes);
    //! The state GitHub reports for the workflow file `fileName` (under .github/workflows/) of a
    //! repository: "active" until set, or enabled or disabled through the API.
    void setWorkflowState(const QString &owner, const QString &repo, const QString &fileName,
                          const QString &state);
    [[nodiscard]] QString workflowState(const QString &owner, const QString &repo,
                                        const QString &fileName) const;

    //! The largest release asset taken: GitHub's 2 GiB unless a test lowers it.
    void setAssetLimit(qint64 bytes);
    //! Whether an asset's download through the API redirects to the objects origin (the default) or
    //! answers with the bytes itself.
    void setAssetDownloadsRedirect(bool redirect);
    //! Puts `bytes` in place of a release asset's.
    bool replaceAssetBytes(const QString &owner, const QString &repo, const QString &name,
                           const QByteArray &bytes);
    //! The file at `path` on a branch of a repository, as its newest commit has it.
    [[nodiscard]] std::optional<QByteArray> branchFile(const QString &owner, const QString &repo,
                                                       const QString &branch, const QString &path) const;
    //! How many commits a branch has had.
    [[nodiscard]] int branchCommits(const QString &owner, const QString &repo, const QString &branch) const;
    [[nodiscard]] bool pagesEnabled(const QString &owner, const QString &repo) const;
    //! Turns Pages on for a branch, as a person does on GitHub.
    void enablePages(const QString &owner, const QString &repo, const QString &branch);

    void setFault(Service service, const StandInFault &fault) { m_faults.set(service, fault); }
    void clearFault(Service service) { m_faults.clear(service); }
    void clearFaults() { m_faults.clearAll(); }

    //! Every request received, oldest first (dropped connections included, with what was read).
    [[nodiscard]] const QList<Request> &requests() const { return m_log.requests(); }
    [[nodiscard]] QList<Request> requestsTo(Service service) const;
    void clearRequests() { m_log.clear(); }
    //! Request bodies are kept by default; a long benchmark turns this off.
    void setRecordBodies(bool record) { m_log.setRecordBodies(record); }
    //! Connections dropped by the close fault.
    [[nodiscard]] int droppedConnections() const { return m_droppedConnections; }

    //! The bytes stored at `path` (percent-decoded, without leading slash) of a repository.
    [[nodiscard]] std::optional<QByteArray> storedFile(const QString &owner, const QString &repo,
                                                       const QString &path) const;
    //! "owner/repo/path" of every stored file, in the order they were created.
    [[nodiscard]] QStringList storedPaths() const;
    //! The bytes of the release asset `name` of a repository.
    [[nodiscard]] std::optional<QByteArray> storedAsset(const QString &owner, const QString &repo,
                                                        const QString &name) const;
    //! "owner/repo/tag/name" of every release asset, in the order they were uploaded.
    [[nodiscard]] QStringList storedAssets() const;
    //! The label of the release asset `name` of a repository ("" for none); nothing when there is
    //! no such asset.
    [[nodiscard]] std::optional<QString> assetLabel(const QString &owner, const QString &repo,
                                                    const QString &name) const;
    //! "owner/repo/tag" of every release, in the order they were created.
    [[nodiscard]] QStringList releases() const;

signals:
    //! A request has been read whole (or its connection dropped by the close fault).
    void requestReceived();

private:
    [[nodiscard]] std::optional<Service> serviceOf(const Request &request) const;
    [[nodiscard]] bool dropsOnArrival(const Request &request);
    [[nodiscard]] StandInAnswer answer(const Request &request);
    void record(Request request);

    quint16 m_port = 0;
    //! Where the relay in front of the uploads origin hands its connections on.
    quint16 m_innerUploadsPort = 0;
    quint16 m_uploadsPort = 0;
    quint16 m_pagesPort = 0;
    quint16 m_objectsPort = 0;
    StandInFaults m_faults;
    StandInRequestLog m_log;
    StandInControl m_control{m_faults, m_log};
    int m_droppedConnections = 0;
    std::unique_ptr<StandInGitHub> m_github;
    std::unique_ptr<StandInShortener> m_shortener;
    //! Last, so their connections close before the services they would reach.
    std::unique_ptr<StandInHttpServer> m_http;
    std::unique_ptr<StandInRelay> m_uploadsRelay;
};
