// SPDX-License-Identifier: MIT
#include "services/http_client.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <utility>

#include <QCoreApplication>
#include <QCoroFuture>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QSemaphore>
#include <QThread>
#include <QTimer>

#include "errors/errors.h"
#include "platform/transfer_control.h"

namespace {

//! A reply, or what the body device threw before anything was sent.
struct Outcome
{
    HttpReply reply;
    std::exception_ptr failure;
};

//! The thread every request runs on, with its own event loop, where every access manager lives. It
//! lives as long as the application: ended (its requests given up) when the application object
//! goes, or left to the process's end when there is none.
class NetworkThread final : public QThread
{
public:
    using Job = std::function<void(QObject *owner)>;

    //! Runs `job` on the thread, started on first use; `owner` is the parent for what it leaves.
    static void post(Job job)
    {
        const QMutexLocker lock(&mutex());
        if (!running()) {
            running() = new NetworkThread;
            if (QCoreApplication::instance())
                qAddPostRoutine(&end);
        }
        running()->postHere(std::move(job));
    }

    //! The same, but only while the thread runs: what it owns goes with it.
    static void postWhileRunning(Job job)
    {
        const QMutexLocker lock(&mutex());
        if (running())
            running()->postHere(std::move(job));
    }

    ~NetworkThread() override
    {
        quit();
        wait();
    }

protected:
    void run() override
    {
        // The parent of everything made here, which goes with the thread: the requests still under
        // way and the clients' access managers.
        QObject owner;
        m_owner = &owner;
        m_ready.release();
        exec();
    }

private:
    NetworkThread()
    {
        setObjectName(QStringLiteral("Velmo network"));
        start();
        m_ready.acquire();
    }

    void postHere(Job job)
    {
        QMetaObject::invokeMethod(
            m_owner, [owner = m_owner, job = std::move(job)] { job(owner); }, Qt::QueuedConnection);
    }

    static QBasicMutex &mutex()
    {
        // Never destroyed: a client may go at the process's end, after the statics made later.
        static QBasicMutex mutex;
        return mutex;
    }

    static NetworkThread *&running()
    {
        static NetworkThread *thread = nullptr;
        return thread;
    }

    static void end()
    {
        NetworkThread *thread = nullptr;
        {
            const QMutexLocker lock(&mutex());
            thread = std::exchange(running(), nullptr);
        }
        // Waited for unlocked: what the thread leaves behind may post on its way out.
        delete thread;
    }

    QSemaphore m_ready;
    QObject *m_owner = nullptr;
};

//! One exchange on the network thread, from its first request to the reply handed back: the body
//! device, the redirects, the time limits, the cancel and the progress.
class Transfer final : public QObject
{
public:
    //! Sent with `manager`, or with an access manager of its own (its own connections and
    //! cookies) when there is none.
    Transfer(HttpRequest request, TransferControl *control, QNetworkAccessManager *manager,
             std::shared_ptr<QPromise<Outcome>> promise, QObject *owner)
        : QObject(owner), m_request(std::move(request)), m_control(control), m_promise(std::move(promise)),
          m_own(manager ? nullptr : std::make_unique<QNetworkAccessManager>()),
          m_manager(manager ? *manager : *m_own)
    {
    }

    ~Transfer() override
    {
        if (!m_finished) {
            // The network thread is ending with the application: the request is given up.
            delete m_reply;
            HttpReply reply;
            reply.url = m_request.url;
            reply.failure = HttpReply::Failure::Cancelled;
            deliver(Outcome{std::move(reply), {}});
        }
    }

    void start()
    {
        try {
            if (m_request.bodyDevice)
                m_device = m_request.bodyDevice();
        } catch (...) {
            finish(Outcome{{}, std::current_exception()});
            return;
        }
        if (m_control) {
            // Emitted on the thread that cancels: it reaches this thread queued.
            connect(m_control, &TransferControl::cancelRequested, this, [this] { stop(Stop::Cancelled); });
            if (m_control->isCancelled()) {
                stop(Stop::Cancelled);
                return;
            }
        }
        if (m_request.deadline.count() > 0) {
            m_deadline.setSingleShot(true);
            // A coarse timer may fire up to 5 % early: the limit is the limit.
            m_deadline.setTimerType(Qt::PreciseTimer);
            connect(&m_deadline, &QTimer::timeout, this, [this] { stop(Stop::Deadline); });
            m_deadline.start(m_request.deadline);
        }
        m_answerDeadline.setSingleShot(true);
        m_answerDeadline.setTimerType(Qt::PreciseTimer);
        connect(&m_answerDeadline, &QTimer::timeout, this, [this] { stop(Stop::AnswerLimit); });
        m_visited << m_request.url;
        sendOne();
    }

private:
    enum class Stop
    {
        No,
        Cancelled,
        Deadline,
        AnswerLimit,
    };

    void sendOne()
    {
        QNetworkRequest network(m_request.url);
        for (const auto &[name, value] : m_request.headers)
            network.setRawHeader(name, value);
        // Followed here (redirectFor) rather than by the network layer: Qt 6.4 copies every
        // header, the token's among them, into a redirected request, and at times fails a
        // redirected upload with "Unknown error" (it reports the first reply's end twice).
        network.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        if (m_request.inactivityLimit.count() > 0)
            network.setTransferTimeout(int(m_request.inactivityLimit.count()));
        if (m_device) {
            m_device->seek(0);
            network.setHeader(QNetworkRequest::ContentLengthHeader, m_device->size());
        }

        if (m_request.method == "GET")
            m_reply = m_manager.get(network);
        else if (m_device)
            m_reply = m_manager.sendCustomRequest(network, m_request.method, m_device.get());
        else
            m_reply = m_manager.sendCustomRequest(network, m_request.method, m_request.body);
        connect(m_reply, &QNetworkReply::finished, this, &Transfer::oneFinished);
        if (m_control && m_request.reportsProgress) {
            connect(m_reply, &QNetworkReply::uploadProgress, this,
                    [control = m_control](qint64 done, qint64 total) {
                        if (total > 0)
                            control->reportProgress(done, total);
                    });
        }
        countAnswerTime();
    }

    //! Starts the answer's time limit once the request's last byte is out: at once for a request
    //! without a body, or when the body's last byte has been handed to the connection.
    void countAnswerTime()
    {
        m_answerDeadline.stop();
        if (m_request.answerLimit.count() <= 0)
            return;
        const qint64 bodySize = m_device ? m_device->size() : m_request.body.size();
        if (bodySize == 0) {
            m_answerDeadline.start(m_request.answerLimit);
            return;
        }
        connect(m_reply, &QNetworkReply::uploadProgress, this, [this](qint64 done, qint64 total) {
            if (total > 0 && done == total && !m_answerDeadline.isActive())
                m_answerDeadline.start(m_request.answerLimit);
        });
    }

    void stop(Stop reason)
    {
        if (m_finished)
            return;
        m_stop = reason;
        if (m_reply)
            m_reply->abort(); // finishes the reply at once
        else
            finish(Outcome{failed(), {}});
    }

    //! The reply to give when the transfer was stopped.
    [[nodiscard]] HttpReply failed() const
    {
        HttpReply reply;
        reply.url = m_request.url;
        reply.failure =
            m_stop == Stop::Cancelled ? HttpReply::Failure::Cancelled : HttpReply::Failure::TimedOut;
        if (m_stop == Stop::Deadline) {
            reply.limit = HttpReply::Limit::Deadline;
            reply.timeout = m_request.deadline;
        } else if (m_stop == Stop::AnswerLimit) {
            reply.limit = HttpReply::Limit::Answer;
            reply.timeout = m_request.answerLimit;
        }
        return reply;
    }

    void oneFinished()
    {
        QNetworkReply *reply = std::exchange(m_reply, nullptr);
        // This runs inside the reply's own signal: it goes later.
        reply->deleteLater();
        if (m_stop != Stop::No) {
            finish(Outcome{failed(), {}});
            return;
        }
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid()) {
            const HttpClient::Redirect redirect =
                HttpClient::redirectFor(m_request, status.toInt(), reply->rawHeader("Location"), m_followed);
            if (redirect.kind == HttpClient::Redirect::Kind::Follow) {
                follow(redirect);
                sendOne();
                return;
            }
            if (redirect.kind == HttpClient::Redirect::Kind::Refuse) {
                HttpReply refused;
                refused.url = m_request.url;
                refused.failure = HttpReply::Failure::RedirectRefused;
                // Every redirect may be to a new address; once they are used up, coming back to one
                // already asked for is going round in circles.
                if (redirect.error == QNetworkReply::TooManyRedirectsError &&
                    (m_visited.contains(redirect.target) || hasRepeats(m_visited)))
                    refused.failure = HttpReply::Failure::RedirectLoop;
                refused.networkError = redirect.error;
                refused.networkErrorText = redirect.reason;
                finish(Outcome{std::move(refused), {}});
                return;
            }
        }

        HttpReply out;
        out.url = m_request.url;
        const QNetworkReply::NetworkError error = reply->error();
        // Not aborted here, so the network layer gave up on a silent transfer.
        if (error == QNetworkReply::OperationCanceledError) {
            out.failure = HttpReply::Failure::TimedOut;
            out.limit = HttpReply::Limit::Inactivity;
            out.timeout = m_request.inactivityLimit;
        } else if (!status.isValid()) {
            out.failure = HttpReply::Failure::NoConnection;
        } else if (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied) {
            // Errors below 200 are the transport's own; above, Qt mirrors the HTTP status.
            out.failure = HttpReply::Failure::CutOff;
        }
        if (out.failure != HttpReply::Failure::None) {
            out.networkError = error;
            out.networkErrorText = reply->errorString();
        } else {
            out.status = status.toInt();
            out.headers = reply->rawHeaderPairs();
            out.body = reply->readAll();
        }
        finish(Outcome{std::move(out), {}});
    }

    void follow(const HttpClient::Redirect &redirect)
    {
        ++m_followed;
        m_request.url = redirect.target;
        m_visited << redirect.target;
        m_request.method = redirect.method;
        if (redirect.keepsBody)
            return;
        m_device.reset();
        m_request.body.clear();
        m_request.headers.removeIf([](const QPair<QByteArray, QByteArray> &header) {
            return header.first.compare("Content-Type", Qt::CaseInsensitive) == 0 ||
                   header.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
        });
    }

    static bool hasRepeats(const QList<QUrl> &urls)
    {
        for (qsizetype i = 0; i < urls.size(); ++i) {
            if (urls.indexOf(urls.at(i), i + 1) >= 0)
                return true;
        }
        return false;
    }

    void finish(Outcome outcome)
    {
        m_finished = true;
        m_deadline.stop();
        m_answerDeadline.stop();
        deliver(std::move(outcome));
        deleteLater();
    }

    void deliver(Outcome outcome)
    {
        m_promise->addResult(std::move(outcome));
        m_promise->finish();
    }

    HttpRequest m_request;
    TransferControl *m_control;
    std::shared_ptr<QPromise<Outcome>> m_promise;
    //! Before the access manager, whose replies read it until they go.
    std::unique_ptr<QIODevice> m_device;
    std::unique_ptr<QNetworkAccessManager> m_own;
    QNetworkAccessManager &m_manager;
    //! A client's access manager may go first, with its replies, when the thread ends.
    QPointer<QNetworkReply> m_reply;
    QTimer m_deadline;
    QTimer m_answerDeadline;
    //! Every address asked for, the first one first.
    QList<QUrl> m_visited;
    int m_followed = 0;
    Stop m_stop = Stop::No;
    bool m_finished = false;
};

bool isWeb(const QUrl &url)
{
    return url.scheme() == u"https" || url.scheme() == u"http";
}

HttpClient::Redirect refused(QNetworkReply::NetworkError error, const QString &reason)
{
    HttpClient::Redirect redirect;
    redirect.kind = HttpClient::Redirect::Kind::Refuse;
    redirect.error = error;
    redirect.reason = reason;
    return redirect;
}

} // namespace

struct HttpClient::Session
{
    //! Made on the network thread for the first request that needs it, used and deleted there.
    QNetworkAccessManager *manager = nullptr;

    ~Session()
    {
        if (manager)
            NetworkThread::postWhileRunning([manager = manager](QObject *) { delete manager; });
    }
};

HttpClient::HttpClient() : m_session(std::make_shared<Session>()) {}

HttpClient::~HttpClient() = default;

QCoro::Task<HttpReply> HttpClient::send(HttpRequest request, TransferControl *control) const
{
    // A line break in a header's value would end the header there and start another (or another
    // request) with what follows.
    for (const auto &[name, value] : std::as_const(request.headers)) {
        const bool broken = std::any_of(value.cbegin(), value.cend(), [](char c) {
            return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7f;
        });
        if (broken)
            throw ArgumentError(QStringLiteral("Nothing was sent: the header %1 holds a control character.")
                                    .arg(QString::fromLatin1(name)));
    }
    auto promise = std::make_shared<QPromise<Outcome>>();
    promise->start();
    QFuture<Outcome> future = promise->future();
    std::shared_ptr<Session> session = request.carriesCredentials() ? nullptr : m_session;
    NetworkThread::post([request = std::move(request), control, session = std::move(session),
                         promise = std::move(promise)](QObject *owner) {
        if (session && !session->manager)
            session->manager = new QNetworkAccessManager(owner);
        auto *transfer = new Transfer(request, control, session ? session->manager : nullptr, promise, owner);
        transfer->start();
    });
    Outcome outcome = co_await future;
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    co_return std::move(outcome.reply);
}

HttpClient::Redirect HttpClient::redirectFor(const HttpRequest &request, int status,
                                             const QByteArray &location, int followed)
{
    const bool credentials = request.carriesCredentials();
    // With credentials, only the redirects GitHub asks to repeat as they are; a 303 is an answer.
    const bool redirects = status == 301 || status == 302 || status == 307 || status == 308 ||
                           (!credentials && (status == 303 || status == 305));
    QUrl target(QString::fromUtf8(location));
    if (!target.isValid())
        target = QUrl(QString::fromLatin1(location));
    if (!redirects || location.isEmpty() || !target.isValid())
        return {};
    target = request.url.resolved(target);

    Redirect redirect;
    redirect.kind = Redirect::Kind::Follow;
    redirect.target = target;
    redirect.method = request.method;
    if (followed >= maxRedirects) {
        Redirect tooMany =
            refused(QNetworkReply::TooManyRedirectsError, QStringLiteral("Too many redirects"));
        tooMany.target = target;
        return tooMany;
    }
    if (credentials) {
        if (!sameOrigin(target, request.url))
            return refused(QNetworkReply::InsecureRedirectError, QStringLiteral("Insecure redirect"));
        return redirect;
    }
    // Not a web address: there is nowhere to go, and the answer is what came.
    if (!isWeb(target))
        return {};
    if (request.url.scheme() == u"https" && target.scheme() == u"http")
        return refused(QNetworkReply::InsecureRedirectError, QStringLiteral("Insecure redirect"));
    if (status != 307 && status != 308) {
        redirect.keepsBody = false;
        if (request.method != "HEAD")
            redirect.method = "GET";
    }
    return redirect;
}

bool HttpClient::sameOrigin(const QUrl &a, const QUrl &b)
{
    const auto port = [](const QUrl &url) {
        return url.port(url.scheme() == u"https" ? 443 : 80);
    };
    return a.scheme() == b.scheme() && a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
           port(a) == port(b);
}
