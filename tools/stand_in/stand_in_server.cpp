// SPDX-License-Identifier: MIT
#include "stand_in_server.h"

#include <QJsonObject>

#include "stand_in_control.h"
#include "stand_in_github.h"
#include "stand_in_http_server.h"
#include "stand_in_shortener.h"

StandInServer::StandInServer(QObject *parent)
    : QObject(parent), m_github(std::make_unique<StandInGitHub>()),
      m_shortener(std::make_unique<StandInShortener>()), m_control(std::make_unique<StandInControl>(*this)),
      m_http(std::make_unique<StandInHttpServer>(
          [this](const Request &request) { return dropsOnArrival(request); },
          [this](const Request &request) { return answer(request); }))
{
    addRepository(QStringLiteral("velmo-demo"), QStringLiteral("shared-files"));
}

StandInServer::~StandInServer() = default;

std::optional<StandInServer::Service> StandInServer::serviceNamed(const QString &name)
{
    if (name == u"github")
        return Service::GitHub;
    if (name == u"shortener")
        return Service::Shortener;
    return std::nullopt;
}

bool StandInServer::start(quint16 port)
{
    const std::optional<quint16> listening = m_http->listenOn(port);
    if (!listening)
        return false;
    m_port = *listening;
    m_github->setOrigin(origin());
    m_shortener->setOrigin(origin());
    return true;
}

QUrl StandInServer::origin() const
{
    return StandInHttpServer::originOf(m_port);
}

QUrl StandInServer::shortenerBaseUrl() const
{
    return QUrl(origin().toString() + QString::fromLatin1(StandInShortener::basePath()));
}

void StandInServer::setToken(const QString &token)
{
    m_github->setToken(token);
}

const QString &StandInServer::token() const
{
    return m_github->token();
}

void StandInServer::addRepository(const QString &owner, const QString &name)
{
    m_github->addRepository(owner, name);
}

void StandInServer::setFault(Service service, const StandInFault &fault)
{
    m_faults.insert(service, fault);
}

void StandInServer::clearFault(Service service)
{
    m_faults.remove(service);
}

void StandInServer::clearFaults()
{
    m_faults.clear();
}

QList<StandInServer::Request> StandInServer::requestsTo(Service service) const
{
    QList<Request> matching;
    for (const Request &request : m_requests) {
        if (serviceOf(request) == service)
            matching << request;
    }
    return matching;
}

std::optional<QByteArray> StandInServer::storedFile(const QString &owner, const QString &repo,
                                                    const QString &path) const
{
    return m_github->storedFile(owner, repo, path);
}

QStringList StandInServer::storedPaths() const
{
    return m_github->storedPaths();
}

std::optional<StandInServer::Service> StandInServer::serviceOf(const Request &request) const
{
    if (m_github->isApiRequest(request))
        return Service::GitHub;
    if (m_shortener->isApiRequest(request))
        return Service::Shortener;
    return std::nullopt;
}

std::optional<StandInFault> StandInServer::takeFault(Service service)
{
    const auto it = m_faults.find(service);
    if (it == m_faults.end())
        return std::nullopt;
    StandInFault fault = *it;
    if (it->times && --*it->times <= 0)
        m_faults.erase(it);
    return fault;
}

bool StandInServer::dropsOnArrival(const Request &request)
{
    const auto service = serviceOf(request);
    if (!service || !m_faults.contains(*service) || !m_faults.value(*service).closeConnection)
        return false;
    (void)takeFault(*service);
    Request dropped = request;
    dropped.bodySize = -1;
    ++m_droppedConnections;
    record(dropped);
    return true;
}

StandInAnswer StandInServer::answer(const Request &request)
{
    if (StandInControl::isControlRequest(request))
        return m_control->answer(request);
    record(request);

    const auto service = serviceOf(request);
    if (!service) {
        if (auto answer = m_github->answerLink(request))
            return *answer;
        if (auto answer = m_shortener->answerLink(request))
            return *answer;
        // GitHub serves its API at the root, so anything else gets its kind of not-found.
        return StandInGitHub::error(404, QStringLiteral("Not Found"));
    }

    const std::optional<StandInFault> fault = takeFault(*service);
    if (fault && fault->hang)
        return StandInAnswer::hang();
    if (fault && fault->closeConnection) {
        ++m_droppedConnections;
        return StandInAnswer::drop();
    }
    StandInAnswer answer = *service == Service::GitHub ? m_github->answerApi(request, fault)
                                                       : m_shortener->answerApi(request, fault);
    if (fault) {
        answer.headers += fault->headers;
        answer.delayMs = fault->delayMs;
        answer.trickleMs = fault->trickleMs;
    }
    return answer;
}

void StandInServer::record(Request request)
{
    if (!m_recordBodies)
        request.body.clear();
    m_requests.append(std::move(request));
    emit requestReceived();
}
