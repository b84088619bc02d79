// SPDX-License-Identifier: MIT
#include "stand_in_server.h"

#include <QCryptographicHash>
#include <QHttpServerRequest>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace {

const QByteArray kShortenerBasePath = "/shortener/v2/";
const QByteArray kControlPath = "/_stand_in/";
const QString kDocs = QStringLiteral("https://docs.github.com/rest");

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 204:
        return "No Content";
    case 302:
        return "Found";
    case 307:
        return "Temporary Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 409:
        return "Conflict";
    case 422:
        return "Unprocessable Entity";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

QByteArray methodName(QHttpServerRequest::Method method)
{
    switch (method) {
    case QHttpServerRequest::Method::Get:
        return "GET";
    case QHttpServerRequest::Method::Put:
        return "PUT";
    case QHttpServerRequest::Method::Delete:
        return "DELETE";
    case QHttpServerRequest::Method::Post:
        return "POST";
    case QHttpServerRequest::Method::Head:
        return "HEAD";
    case QHttpServerRequest::Method::Options:
        return "OPTIONS";
    case QHttpServerRequest::Method::Patch:
        return "PATCH";
    default:
        return "UNKNOWN";
    }
}

bool isSuccess(int status)
{
    return status >= 200 && status < 300;
}

QByteArray compact(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray encodePath(const QStringList &segments)
{
    QByteArrayList encoded;
    for (const QString &segment : segments)
        encoded << QUrl::toPercentEncoding(segment);
    return encoded.join('/');
}

//! Percent-decodes each segment on its own, so an encoded "/" could never split a name.
QStringList decodeSegments(const QByteArray &encodedPath)
{
    QStringList segments;
    for (const QByteArray &segment : encodedPath.split('/'))
        segments << QUrl::fromPercentEncoding(segment);
    return segments;
}

QByteArray gitBlobSha(const QByteArray &bytes)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData("blob " + QByteArray::number(bytes.size()) + '\0');
    hash.addData(bytes);
    return hash.result().toHex();
}

} // namespace

//! Hands every connection to the HTTP server, but sees its bytes first, so the close fault can
//! drop a connection while an upload is still arriving.
class StandInTcpServer final : public QTcpServer
{
public:
    explicit StandInTcpServer(StandInServer *owner) : QTcpServer(owner), m_owner(owner) {}

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        StandInServer *owner = m_owner;
        connect(socket, &QTcpSocket::readyRead, owner, [owner, socket] { owner->onBytesArriving(socket); });
        connect(socket, &QObject::destroyed, owner,
                [owner, socket] { owner->m_requestInProgress.remove(socket); });
        addPendingConnection(socket);
    }

private:
    StandInServer *m_owner;
};

std::optional<QByteArray> StandInServer::Request::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

StandInServer::StandInServer(QObject *parent) : QAbstractHttpServer(parent)
{
    addRepository(QStringLiteral("velmo-demo"), QStringLiteral("shared-files"));
}

StandInServer::~StandInServer()
{
    // Sockets go while the bookkeeping they report to still exists.
    qDeleteAll(findChildren<QTcpServer *>());
}

bool StandInServer::start(quint16 port)
{
    auto *server = new StandInTcpServer(this);
    if (!server->listen(QHostAddress::LocalHost, port)) {
        delete server;
        return false;
    }
    m_port = server->serverPort();
    bind(server);
    return true;
}

QUrl StandInServer::origin() const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_port));
}

QUrl StandInServer::shortenerBaseUrl() const
{
    return QUrl(origin().toString() + QString::fromLatin1(kShortenerBasePath));
}

void StandInServer::addRepository(const QString &owner, const QString &name)
{
    const QString key = repositoryKey(owner, name);
    if (!m_repositories.contains(key))
        m_repositories << key;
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
        if (serviceOf(request.method, request.path) == service)
            matching << request;
    }
    return matching;
}

std::optional<QByteArray> StandInServer::storedFile(const QString &owner, const QString &repo,
                                                    const QString &path) const
{
    const auto it = m_files.constFind(repositoryKey(owner, repo) + u'/' + path);
    if (it == m_files.constEnd())
        return std::nullopt;
    return it->bytes;
}

QString StandInServer::repositoryKey(const QString &owner, const QString &repo) const
{
    return owner.toLower() + u'/' + repo.toLower();
}

std::optional<StandInServer::Service> StandInServer::serviceOf(const QByteArray &,
                                                               const QByteArray &path) const
{
    if (path.startsWith("/repos/"))
        return Service::GitHub;
    if (path.startsWith(kShortenerBasePath))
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

void StandInServer::onBytesArriving(QTcpSocket *socket)
{
    // Only the first bytes of a request say what it is; the rest is the HTTP server's business.
    if (m_requestInProgress.value(socket))
        return;
    m_requestInProgress.insert(socket, true);

    const QByteArray head = socket->peek(8192);
    const QByteArray requestLine = head.left(head.indexOf("\r\n"));
    const QList<QByteArray> parts = requestLine.split(' ');
    if (parts.size() < 2)
        return;
    const QByteArray target = parts.at(1);
    const qsizetype question = target.indexOf('?');
    Request request;
    request.method = parts.at(0);
    request.path = question < 0 ? target : target.left(question);
    request.query = question < 0 ? QByteArray() : target.mid(question + 1);

    const auto service = serviceOf(request.method, request.path);
    if (!service || !m_faults.contains(*service) || !m_faults.value(*service).closeConnection)
        return;
    (void)takeFault(*service);
    request.bodySize = -1;
    m_requests.append(request);
    ++m_droppedConnections;
    QTimer::singleShot(0, socket, [socket] { socket->abort(); });
    emit requestReceived();
}

bool StandInServer::handleRequest(const QHttpServerRequest &httpRequest, QTcpSocket *socket)
{
    m_requestInProgress.insert(socket, false);

    Request request;
    request.method = methodName(httpRequest.method());
    request.path = httpRequest.url().path(QUrl::FullyEncoded).toUtf8();
    request.query = httpRequest.url().query(QUrl::FullyEncoded).toUtf8();
    request.headers = httpRequest.headers();
    const QByteArray body = httpRequest.body();
    request.bodySize = body.size();
    if (m_recordBodies)
        request.body = body;

    if (request.path.startsWith(kControlPath)) {
        send(socket, answerControl(request), 0);
        return true;
    }

    m_requests.append(request);
    emit requestReceived();

    const auto service = serviceOf(request.method, request.path);
    if (!service) {
        if (request.method == "GET" && request.path.startsWith("/raw/"))
            send(socket, answerDownload(request), 0);
        else if (request.method == "GET" && request.path.startsWith("/s/"))
            send(socket, answerShortLink(request), 0);
        else
            send(socket, Answer{404, compact({{"message", "Not Found"}, {"documentation_url", kDocs}})}, 0);
        return true;
    }

    const std::optional<StandInFault> fault = takeFault(*service);
    if (fault && fault->hang)
        return true;
    if (fault && fault->closeConnection) {
        ++m_droppedConnections;
        QTimer::singleShot(0, socket, [socket] { socket->abort(); });
        return true;
    }
    Answer answer =
        *service == Service::GitHub ? answerGitHub(request, body, fault) : answerShortener(request, fault);
    if (fault)
        answer.headers += fault->headers;
    send(socket, answer, fault ? fault->delayMs : 0);
    return true;
}

void StandInServer::missingHandler(const QHttpServerRequest &, QTcpSocket *socket)
{
    send(socket, Answer{404, compact({{"message", "Not Found"}})}, 0);
}

StandInServer::Answer StandInServer::answerGitHub(const Request &request, const QByteArray &body,
                                                  const std::optional<StandInFault> &fault)
{
    const auto error = [](int status, const QString &message) {
        return Answer{status, compact({{"message", message}, {"documentation_url", kDocs}})};
    };

    if (fault && !fault->redirectTo.isEmpty()) {
        QByteArray location = fault->redirectTo.adjusted(QUrl::RemovePath | QUrl::RemoveQuery).toEncoded();
        location += request.path;
        if (!request.query.isEmpty())
            location += '?' + request.query;
        return Answer{307, {}, {}, {{"Location", location}}};
    }
    if (fault && fault->status && !isSuccess(*fault->status)) {
        if (fault->body)
            return Answer{*fault->status, *fault->body};
        const QString message =
            fault->message.isEmpty() ? QString::fromLatin1(reasonPhrase(*fault->status)) : fault->message;
        return error(*fault->status, message);
    }
    if (fault && fault->status && fault->body)
        return Answer{*fault->status, *fault->body};

    // "/repos/{owner}/{repo}/contents/{path}"
    const QList<QByteArray> parts = request.path.split('/');
    if (request.method != "PUT" || parts.size() < 6 || parts.at(4) != "contents")
        return error(404, QStringLiteral("Not Found"));
    if (request.header("user-agent").value_or(QByteArray()).trimmed().isEmpty()) {
        return error(403, QStringLiteral("Request forbidden by administrative rules. Please make sure your "
                                         "request has a User-Agent header."));
    }
    const QByteArray authorization = request.header("authorization").value_or(QByteArray());
    if (authorization.isEmpty())
        return error(401, QStringLiteral("Requires authentication"));
    const qsizetype space = authorization.indexOf(' ');
    const QByteArray scheme = authorization.left(space).toLower();
    const QByteArray credential = space < 0 ? QByteArray() : authorization.mid(space + 1).trimmed();
    if ((scheme != "token" && scheme != "bearer") || credential != m_token.toUtf8())
        return error(401, QStringLiteral("Bad credentials"));

    const QString owner = QUrl::fromPercentEncoding(parts.at(2));
    const QString repo = QUrl::fromPercentEncoding(parts.at(3));
    if (!m_repositories.contains(repositoryKey(owner, repo)))
        return error(404, QStringLiteral("Not Found"));
    const QStringList segments = decodeSegments(parts.mid(5).join('/'));
    if (segments.contains(QString()))
        return error(404, QStringLiteral("Not Found"));
    const QString path = segments.join(u'/');

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return error(400, QStringLiteral("Problems parsing JSON"));
    const QJsonObject input = document.object();
    if (!input.value(u"message").isString())
        return error(422, QStringLiteral("Invalid request.\n\n\"message\" wasn't supplied."));
    if (!input.value(u"content").isString())
        return error(422, QStringLiteral("Invalid request.\n\n\"content\" wasn't supplied."));
    const auto decoded = QByteArray::fromBase64Encoding(input.value(u"content").toString().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return error(422, QStringLiteral("content is not valid Base64"));

    const QString key = repositoryKey(owner, repo) + u'/' + path;
    int status = 201;
    if (m_files.contains(key)) {
        if (!input.value(u"sha").isString())
            return error(422, QStringLiteral("Invalid request.\n\n\"sha\" wasn't supplied."));
        if (input.value(u"sha").toString().toLatin1() != m_files.value(key).sha)
            return error(409,
                         QStringLiteral("%1 does not match %2").arg(path, input.value(u"sha").toString()));
        status = 200;
    } else {
        m_storedOrder << key;
    }
    const QByteArray sha = gitBlobSha(*decoded);
    m_files.insert(key, StoredFile{*decoded, sha});

    const QString apiBase = origin().toString() + QStringLiteral("/repos/%1/%2").arg(owner, repo);
    const QString encodedPath = QString::fromLatin1(encodePath(segments));
    const QString apiUrl = apiBase + QStringLiteral("/contents/") + encodedPath;
    const QString htmlUrl =
        origin().toString() + QStringLiteral("/%1/%2/blob/main/").arg(owner, repo) + encodedPath;
    const QString gitUrl = apiBase + QStringLiteral("/git/blobs/") + QString::fromLatin1(sha);
    QJsonObject content{
        {"name", segments.last()},
        {"path", path},
        {"sha", QString::fromLatin1(sha)},
        {"size", qint64(decoded.decoded.size())},
        {"url", apiUrl + QStringLiteral("?ref=main")},
        {"html_url", htmlUrl},
        {"git_url", gitUrl},
        {"download_url", downloadUrlOf(owner, repo, path)},
        {"type", "file"},
        {"_links",
         QJsonObject{{"self", apiUrl + QStringLiteral("?ref=main")}, {"git", gitUrl}, {"html", htmlUrl}}},
    };
    const QByteArray commitSha = gitBlobSha(key.toUtf8() + sha);
    const QJsonObject person{
        {"name", "Stand-in"}, {"email", "stand-in@127.0.0.1"}, {"date", "2024-01-01T00:00:00Z"}};
    const QJsonObject commit{
        {"sha", QString::fromLatin1(commitSha)},
        {"url", apiBase + QStringLiteral("/git/commits/") + QString::fromLatin1(commitSha)},
        {"html_url", origin().toString() + QStringLiteral("/%1/%2/commit/").arg(owner, repo) +
                         QString::fromLatin1(commitSha)},
        {"author", person},
        {"committer", person},
        {"message", input.value(u"message").toString()},
    };

    if (fault && fault->status)
        status = *fault->status;
    const StandInFault::Malformed malformed = fault ? fault->malformed : StandInFault::Malformed::None;
    switch (malformed) {
    case StandInFault::Malformed::NotJson:
        return Answer{status, "<html><body>Created</body></html>", "text/html; charset=utf-8"};
    case StandInFault::Malformed::JsonList:
        return Answer{
            status,
            QJsonDocument(QJsonArray{QJsonObject{{"content", content}}}).toJson(QJsonDocument::Compact)};
    case StandInFault::Malformed::ContentWrongType:
        return Answer{status, compact({{"content", downloadUrlOf(owner, repo, path)}, {"commit", commit}})};
    case StandInFault::Malformed::MissingDownloadUrl:
        content.remove(u"download_url");
        break;
    case StandInFault::Malformed::NoResult:
    case StandInFault::Malformed::None:
        break;
    }
    return Answer{status, compact({{"content", content}, {"commit", commit}})};
}

StandInServer::Answer StandInServer::answerShortener(const Request &request,
                                                     const std::optional<StandInFault> &fault)
{
    const auto error = [](int status, int code, const QString &message) {
        return Answer{status, compact({{"ok", false}, {"error_code", code}, {"error", message}})};
    };

    if (fault && !fault->redirectTo.isEmpty()) {
        QByteArray location = fault->redirectTo.adjusted(QUrl::RemovePath | QUrl::RemoveQuery).toEncoded();
        location += request.path + (request.query.isEmpty() ? QByteArray() : '?' + request.query);
        return Answer{307, {}, {}, {{"Location", location}}};
    }
    if (fault && fault->status && !isSuccess(*fault->status)) {
        if (fault->body)
            return Answer{*fault->status, *fault->body};
        return error(*fault->status, 10,
                     fault->message.isEmpty() ? QString::fromLatin1(reasonPhrase(*fault->status))
                                              : fault->message);
    }
    if (fault && fault->status && fault->body)
        return Answer{*fault->status, *fault->body};

    if (request.method != "POST" || request.path != kShortenerBasePath + "shorten")
        return error(404, 0, QStringLiteral("Not Found"));
    const QString url =
        QUrlQuery(QString::fromUtf8(request.query)).queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded);
    if (url.isEmpty())
        return error(
            400, 1, QStringLiteral("No url parameter set. Make sure to add a url parameter to your request"));

    const QString code = QStringLiteral("v%1").arg(m_shortLinks.size() + 1);
    m_shortLinks.insert(code, url);
    const QString shortLink = origin().toString() + QStringLiteral("/s/") + code;
    const QJsonObject result{
        {"code", code},
        {"short_link", shortLink.mid(shortLink.indexOf(u"//") + 2)},
        {"full_short_link", shortLink},
        {"original_link", url},
    };

    const int status = fault && fault->status ? *fault->status : 201;
    switch (fault ? fault->malformed : StandInFault::Malformed::None) {
    case StandInFault::Malformed::NotJson:
        return Answer{status, "Created", "text/plain; charset=utf-8"};
    case StandInFault::Malformed::JsonList:
        return Answer{
            status,
            QJsonDocument(QJsonArray{QJsonObject{{"result", result}}}).toJson(QJsonDocument::Compact)};
    case StandInFault::Malformed::NoResult:
        return Answer{status, compact({{"ok", true}})};
    default:
        break;
    }
    return Answer{status, compact({{"ok", true}, {"result", result}})};
}

StandInServer::Answer StandInServer::answerDownload(const Request &request) const
{
    // "/raw/{owner}/{repo}/main/{path}"
    const QList<QByteArray> parts = request.path.split('/');
    if (parts.size() >= 6 && parts.at(4) == "main") {
        const QString owner = QUrl::fromPercentEncoding(parts.at(2));
        const QString repo = QUrl::fromPercentEncoding(parts.at(3));
        const QString path = decodeSegments(parts.mid(5).join('/')).join(u'/');
        const auto it = m_files.constFind(repositoryKey(owner, repo) + u'/' + path);
        if (it != m_files.constEnd())
            return Answer{200, it->bytes, "application/octet-stream"};
    }
    return Answer{404, "404: Not Found", "text/plain; charset=utf-8"};
}

StandInServer::Answer StandInServer::answerShortLink(const Request &request) const
{
    const QString code = QUrl::fromPercentEncoding(request.path.mid(3));
    const auto it = m_shortLinks.constFind(code);
    if (it == m_shortLinks.constEnd())
        return Answer{404, "Not Found", "text/plain; charset=utf-8"};
    return Answer{302, {}, {}, {{"Location", QUrl(*it).toEncoded()}}};
}

StandInServer::Answer StandInServer::answerControl(const Request &request)
{
    const QByteArray what = request.path.mid(kControlPath.size());
    const QUrlQuery query(QString::fromUtf8(request.query));
    if (what == "fault") {
        std::optional<Service> service;
        const QString name = query.queryItemValue(QStringLiteral("service"));
        if (name == u"github")
            service = Service::GitHub;
        else if (name == u"shortener")
            service = Service::Shortener;
        if (request.method == "DELETE") {
            if (service)
                clearFault(*service);
            else
                clearFaults();
            return Answer{200, compact({{"ok", true}})};
        }
        if (request.method != "POST" || !service)
            return Answer{
                400, compact({{"ok", false}, {"error", "POST with service=github or service=shortener"}})};
        QString problem;
        const auto fault = StandInFault::fromQuery(query, &problem);
        if (!fault)
            return Answer{400, compact({{"ok", false}, {"error", problem}})};
        setFault(*service, *fault);
        return Answer{200, compact({{"ok", true}})};
    }
    if (what == "requests") {
        if (request.method == "DELETE") {
            clearRequests();
            return Answer{200, compact({{"ok", true}})};
        }
        QJsonArray list;
        for (const Request &seen : std::as_const(m_requests)) {
            QJsonObject headers;
            for (const auto &[name, value] : seen.headers)
                headers.insert(QString::fromLatin1(name), QString::fromLatin1(value));
            list.append(QJsonObject{{"method", QString::fromLatin1(seen.method)},
                                    {"path", QString::fromLatin1(seen.path)},
                                    {"query", QString::fromLatin1(seen.query)},
                                    {"headers", headers},
                                    {"bodySize", seen.bodySize}});
        }
        return Answer{200, QJsonDocument(list).toJson(QJsonDocument::Compact)};
    }
    return Answer{404, compact({{"ok", false}, {"error", "unknown control"}})};
}

QString StandInServer::downloadUrlOf(const QString &owner, const QString &repo, const QString &path) const
{
    return origin().toString() + QStringLiteral("/raw/") +
           QString::fromLatin1(encodePath({owner, repo, QStringLiteral("main")})) + u'/' +
           QString::fromLatin1(encodePath(path.split(u'/')));
}

void StandInServer::send(QTcpSocket *socket, const Answer &answer, int delayMs)
{
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
    if (!answer.body.isEmpty())
        out += "Content-Type: " + answer.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(answer.body.size()) + "\r\n";
    for (const auto &[name, value] : answer.headers)
        out += name + ": " + value + "\r\n";
    out += "\r\n" + answer.body;
    if (delayMs <= 0) {
        socket->write(out);
        return;
    }
    // The socket is the timer's context: a client that gave up meanwhile gets nothing.
    QTimer::singleShot(delayMs, socket, [socket, out] { socket->write(out); });
}
