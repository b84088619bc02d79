// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QAbstractHttpServer>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

#include "stand_in_fault.h"

class QTcpSocket;

//! A loopback HTTP server that speaks the part of the GitHub contents API and of the link
//! shortener's API that Velmo uses, with switches for faults, for tests, benchmarks and the demo.
class StandInServer final : public QAbstractHttpServer
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StandInServer)

public:
    enum class Service
    {
        GitHub,
        Shortener
    };

    //! One request as it arrived. Header names keep the client's spelling; look them up with header().
    struct Request
    {
        QByteArray method;
        //! The percent-encoded path, as on the request line.
        QByteArray path;
        //! The percent-encoded query, without the "?".
        QByteArray query;
        QList<QPair<QByteArray, QByteArray>> headers;
        qint64 bodySize = 0;
        //! Empty unless bodies are recorded (see setRecordBodies()).
        QByteArray body;

        [[nodiscard]] std::optional<QByteArray> header(const QByteArray &name) const;
    };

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

    //! The token the GitHub side accepts ("token T" or "Bearer T").
    void setToken(const QString &token) { m_token = token; }
    [[nodiscard]] const QString &token() const { return m_token; }
    //! Makes a repository exist; owner names compare without regard to case, as on GitHub.
    void addRepository(const QString &owner, const QString &name);

    void setFault(Service service, const StandInFault &fault);
    void clearFault(Service service);
    void clearFaults();

    //! Every request received, oldest first (dropped connections included, with what was read).
    [[nodiscard]] const QList<Request> &requests() const { return m_requests; }
    [[nodiscard]] QList<Request> requestsTo(Service service) const;
    void clearRequests() { m_requests.clear(); }
    //! Request bodies are kept by default; a long benchmark turns this off.
    void setRecordBodies(bool record) { m_recordBodies = record; }
    //! Connections dropped by the close fault.
    [[nodiscard]] int droppedConnections() const { return m_droppedConnections; }

    //! The bytes stored at `path` (percent-decoded, without leading slash) of a repository.
    [[nodiscard]] std::optional<QByteArray> storedFile(const QString &owner, const QString &repo,
                                                       const QString &path) const;
    //! "owner/repo/path" of every stored file, in the order they were created.
    [[nodiscard]] QStringList storedPaths() const { return m_storedOrder; }

signals:
    //! A request has been read whole (or its connection dropped by the close fault).
    void requestReceived();

protected:
    bool handleRequest(const QHttpServerRequest &request, QTcpSocket *socket) override;
    void missingHandler(const QHttpServerRequest &request, QTcpSocket *socket) override;

private:
    struct Answer
    {
        Answer(int status, QByteArray body = {}, QByteArray contentType = "application/json; charset=utf-8",
               QList<QPair<QByteArray, QByteArray>> headers = {})
            : status(status), body(std::move(body)), contentType(std::move(contentType)),
              headers(std::move(headers))
        {
        }
        int status;
        QByteArray body;
        QByteArray contentType;
        QList<QPair<QByteArray, QByteArray>> headers;
    };
    struct StoredFile
    {
        QByteArray bytes;
        QByteArray sha;
    };

    friend class StandInTcpServer;
    void onBytesArriving(QTcpSocket *socket);

    [[nodiscard]] std::optional<Service> serviceOf(const QByteArray &method, const QByteArray &path) const;
    //! The active fault of `service`, counting one use of it.
    [[nodiscard]] std::optional<StandInFault> takeFault(Service service);

    Answer answerGitHub(const Request &request, const QByteArray &body,
                        const std::optional<StandInFault> &fault);
    Answer answerShortener(const Request &request, const std::optional<StandInFault> &fault);
    Answer answerDownload(const Request &request) const;
    Answer answerShortLink(const Request &request) const;
    Answer answerControl(const Request &request);

    void send(QTcpSocket *socket, const Answer &answer, int delayMs);

    [[nodiscard]] QString downloadUrlOf(const QString &owner, const QString &repo, const QString &path) const;
    [[nodiscard]] QString repositoryKey(const QString &owner, const QString &repo) const;

    quint16 m_port = 0;
    QString m_token = QStringLiteral("stand-in-token");
    QStringList m_repositories;
    QMap<Service, StandInFault> m_faults;
    QList<Request> m_requests;
    bool m_recordBodies = true;
    int m_droppedConnections = 0;
    QHash<QString, StoredFile> m_files;
    QStringList m_storedOrder;
    QHash<QString, QString> m_shortLinks;
    //! Sockets whose current request has started arriving but has not been handled yet.
    QHash<QTcpSocket *, bool> m_requestInProgress;
};
