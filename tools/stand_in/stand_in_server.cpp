// SPDX-License-Identifier: MIT
#include "stand_in_server.h"

#include "stand_in_github.h"
#include "stand_in_http_server.h"
#include "stand_in_relay.h"
#include "stand_in_shortener.h"

StandInServer::StandInServer(QObject *parent)
    : QObject(parent), m_github(std::make_unique<StandInGitHub>()),
      m_shortener(std::make_unique<StandInShortener>()),
      m_http(std::make_unique<StandInHttpServer>(
          [this](const Request &request) { return dropsOnArrival(request); },
          [this](const Request &request) { return answer(request); }))
{
    addRepository(QStringLiteral("velmo-demo"), QStringLiteral("shared-files"));
}

StandInServer::~StandInServer() = default;

bool StandInServer::start(quint16 port)
{
    const std::optional<quint16> listening = m_http->listenOn(port);
    if (!listening)
        return false;
    m_port = *listening;
    const std::optional<quint16> inner = m_http->listenOn(0);
    if (!inner)
        return false;
    m_innerUploadsPort = *inner;
    // The uploads origin's bytes pass a relay, which can take them slowly when a test asks.
    m_uploadsRelay = std::make_unique<StandInRelay>(m_innerUploadsPort, [this] {
        const StandInFault *fault = m_faults.active(Service::Uploads);
        return fault ? fault->throttleBytesPerSecond : qint64(0);
    });
    const std::optional<quint16> uploads = m_uploadsRelay->listen(0);
    if (!uploads)
        return false;
    m_uploadsPort = *uploads;
    const std::optional<quint16> pages = m_http->listenOn(0);
    const std::optional<quint16> objects = m_http->listenOn(0);
    if (!pages || !objects)
        return false;
    m_pagesPort = *pages;
    m_objectsPort = *objects;
    m_github->pages().setPagesOrigin(pagesOrigin());
    m_github->releases().setObjectsOrigin(objectsOrigin());
    m_github->account().setOrigin(origin());
    m_github->releases().setUploadsOrigin(uploadsOrigin());
    m_shortener->setOrigin(origin());
    return true;
}

QUrl StandInServer::origin() const
{
    return StandInHttpServer::originOf(m_port);
}

QUrl StandInServer::uploadsOrigin() const
{
    return StandInHttpServer::originOf(m_uploadsPort);
}

QUrl StandInServer::pagesOrigin() const
{
    return StandInHttpServer::originOf(m_pagesPort);
}

QUrl StandInServer::objectsOrigin() const
{
    return StandInHttpServer::originOf(m_objectsPort);
}

void StandInServer::setAssetDownloadsRedirect(bool redirect)
{
    m_github->releases().setAssetDownloadsRedirect(redirect);
}

bool StandInServer::replaceAssetBytes(const QString &owner, const QString &repo, const QString &name,
                                      const QByteArray &bytes)
{
    return m_github->releases().replaceAssetBytes(owner, repo, name, bytes);
}

std::optional<QByteArray> StandInServer::branchFile(const QString &owner, const QString &repo,
                                                    const QString &branch, const QString &path) const
{
    return m_github->pages().branchFile(owner, repo, branch, path);
}

int StandInServer::branchCommits(const QString &owner, const QString &repo, const QString &branch) const
{
    return m_github->pages().commitCount(owner, repo, branch);
}

bool StandInServer::pagesEnabled(const QString &owner, const QString &repo) const
{
    return m_github->pages().pagesEnabled(owner, repo);
}

void StandInServer::enablePages(const QString &owner, const QString &repo, const QString &branch)
{
    m_github->pages().enablePages(owner, repo, branch);
}

void StandInServer::setClassicScopes(std::optional<QStringList> scopes)
{
    m_github->account().setClassicScopes(std::move(scopes));
}

void StandInServer::setWorkflowState(const QString &owner, const QString &repo, const QString &fileName,
                                     const QString &state)
{
    m_github->actions().setState(owner, repo, fileName, state);
}

QString StandInServer::workflowState(const QString &owner, const QString &repo, const QString &fileName) const
{
    return m_github->actions().state(owner, repo, fileName);
}

void StandInServer::setAssetLimit(qint64 bytes)
{
    m_github->releases().setAssetLimit(bytes);
}

QUrl StandInServer::shortenerBaseUrl() const
{
    return QUrl(origin().toString() + QString::fromLatin1(StandInShortener::basePath()));
}

void StandInServer::setToken(const QString &token)
{
    m_github->account().setToken(token);
}

void StandInServer::setLogin(const QString &login)
{
    m_github->account().setLogin(login);
}

const QString &StandInServer::token() const
{
    return m_github->account().token();
}

void StandInServer::addRepository(const QString &owner, const QString &name, const StandInRepository &looks)
{
    m_github->account().addRepository(owner, name, looks);
}

QList<StandInServer::Request> StandInServer::requestsTo(Service service) const
{
    QList<Request> matching;
    for (const Request &request : m_log.requests()) {
        if (serviceOf(request) == service)
            matching << request;
    }
    return matching;
}

std::optional<QByteArray> StandInServer::storedFile(const QString &owner, const QString &repo,
                                                    const QString &path) const
{
    return m_github->contents().storedFile(owner, repo, path);
}

QStringList StandInServer::storedPaths() const
{
    return m_github->contents().storedPaths();
}

std::optional<QByteArray> StandInServer::storedAsset(const QString &owner, const QString &repo,
                                                     const QString &name) const
{
    return m_github->releases().storedAsset(owner, repo, name);
}

QStringList StandInServer::storedAssets() const
{
    return m_github->releases().storedAssets();
}

std::optional<QString> StandInServer::assetLabel(const QString &owner, const QString &repo,
                                                 const QString &name) const
{
    return m_github->releases().assetLabel(owner, repo, name);
}

QStringList StandInServer::releases() const
{
    return m_github->releases().releases();
}

std::optional<StandInServer::Service> StandInServer::serviceOf(const Request &request) const
{
    if (request.localPort != 0 && request.localPort == m_innerUploadsPort)
        return Service::Uploads;
    if (m_github->isApiRequest(request))
        return Service::GitHub;
    if (m_shortener->isApiRequest(request))
        return Service::Shortener;
    return std::nullopt;
}

bool StandInServer::dropsOnArrival(const Request &request)
{
    const auto service = serviceOf(request);
    const StandInFault *fault = service ? m_faults.active(*service) : nullptr;
    if (!fault || !fault->closeConnection || !fault->appliesTo(request))
        return false;
    (void)m_faults.take(*service, request);
    Request dropped = request;
    dropped.bodySize = -1;
    ++m_droppedConnections;
    record(dropped);
    return true;
}

StandInAnswer StandInServer::answer(const Request &request)
{
    if (StandInControl::isControlRequest(request))
        return m_control.answer(request);
    record(request);

    if (request.localPort != 0 && request.localPort == m_pagesPort)
        return m_github->answerPages(request);
    if (request.localPort != 0 && request.localPort == m_objectsPort)
        return m_github->answerObjects(request);
    const auto service = serviceOf(request);
    if (!service) {
        if (auto answer = m_github->answerLink(request))
            return *answer;
        if (auto answer = m_shortener->answerLink(request))
            return *answer;
        // GitHub serves its API at the root, so anything else gets its kind of not-found.
        return StandInAccount::notFound();
    }

    const std::optional<StandInFault> fault = m_faults.take(*service, request);
    if (fault && fault->hang)
        return StandInAnswer::hang();
    if (fault && fault->closeConnection) {
        ++m_droppedConnections;
        return StandInAnswer::drop();
    }
    StandInAnswer answer = *service == Service::GitHub    ? m_github->answerApi(request, fault)
                           : *service == Service::Uploads ? m_github->answerUpload(request, fault)
                                                          : m_shortener->answerApi(request, fault);
    // What was asked is done; the answer is lost on the way.
    if (fault && fault->dropReply) {
        ++m_droppedConnections;
        return StandInAnswer::drop();
    }
    if (fault) {
        answer.headers += fault->headers;
        answer.delayMs = fault->delayMs;
        answer.trickleMs = fault->trickleMs;
    }
    return answer;
}

void StandInServer::record(Request request)
{
    m_log.record(std::move(request));
    emit requestReceived();
}
