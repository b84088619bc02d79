// SPDX-License-Identifier: MIT
#include <cstring>

#include <QIODevice>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QUrlQuery>

#include "platform/network_errors.h"
#include "platform/transfer_control.h"
#include "services/http_client.h"
#include "stand_in_server.h"
#include "support/share_fixture.h"

using testing::failureText;
using testing::runToEnd;
using Failure = HttpReply::Failure;
using Kind = HttpClient::Redirect::Kind;

namespace {

//! A body that notes the threads it is read on (Qt reads a QBuffer's bytes without asking it).
class WatchedBody final : public QIODevice
{
public:
    WatchedBody(QByteArray bytes, QSet<QThread *> *readOn) : m_bytes(std::move(bytes)), m_readOn(readOn)
    {
        open(QIODevice::ReadOnly);
    }

    [[nodiscard]] qint64 size() const override { return m_bytes.size(); }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        m_readOn->insert(QThread::currentThread());
        const qint64 count = std::min(maxSize, m_bytes.size() - pos());
        std::memcpy(data, m_bytes.constData() + pos(), size_t(count));
        return count;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    QSet<QThread *> *m_readOn;
};

struct Where
{
    HttpReply reply;
    QThread *resumedOn = nullptr;
};

QCoro::Task<Where> sendAndSayWhere(const HttpClient &client, HttpRequest request)
{
    auto sending = client.send(std::move(request));
    HttpReply reply = co_await sending;
    co_return Where{std::move(reply), QThread::currentThread()};
}

StandInFault faultOf(const QString &query)
{
    return *StandInFault::fromQuery(QUrlQuery(query), nullptr);
}

//! A server that answers every request with a status line, headers and half the body it
//! announces, then hangs up.
class CutOffServer final : public QTcpServer
{
public:
    CutOffServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            QTcpSocket *socket = nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nhalf of it");
                socket->disconnectFromHost();
            });
        });
        if (!listen(QHostAddress::LocalHost))
            qFatal("no free port");
    }
};

} // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(Failure)

//! The one HTTP client: where its redirects may lead, the thread a request runs on, the
//! transport's failures as it tells them apart, and whose cookies a request carries.
class TestHttpClient final : public QObject
{
    Q_OBJECT

private slots:
    void followsRedirectsByOneRule_data()
    {
        QTest::addColumn<bool>("token");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("location");
        QTest::addColumn<int>("followed");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("methodThen");
        QTest::addColumn<bool>("keepsBody");

        const QString api = QStringLiteral("https://api.example/repos/o/r");
        const auto row = [](const char *name, bool token, const QString &from, const QByteArray &method,
                            int status, const QByteArray &location, int followed, Kind kind,
                            const QString &target = {}, const QByteArray &methodThen = {},
                            bool keepsBody = true) {
            QTest::newRow(name) << token << from << method << status << location << followed << kind << target
                                << methodThen << keepsBody;
        };
        row("token: 307 on its origin", true, api, "POST", 307, "https://api.example/other", 0, Kind::Follow,
            "https://api.example/other", "POST");
        row("token: a 301 of a PUT is repeated as it is", true, api, "PUT", 301, "/moved", 0, Kind::Follow,
            "https://api.example/moved", "PUT");
        row("token: another host", true, api, "GET", 302, "https://elsewhere.example/x", 0, Kind::Refuse);
        row("token: another port", true, api, "GET", 307, "https://api.example:8443/x", 0, Kind::Refuse);
        row("token: without TLS", true, api, "GET", 307, "http://api.example/x", 0, Kind::Refuse);
        row("token: a 303 is an answer", true, api, "POST", 303, "/x", 0, Kind::None);
        row("token: a sixth redirect", true, api, "GET", 307, "/x", 5, Kind::Refuse);
        row("another origin", false, "https://s.example/a", "POST", 307, "https://t.example/b", 0,
            Kind::Follow, "https://t.example/b", "POST");
        row("a 302 makes a POST a GET", false, "https://s.example/a", "POST", 302, "https://t.example/b", 0,
            Kind::Follow, "https://t.example/b", "GET", false);
        row("a 303 makes a PUT a GET", false, "https://s.example/a", "PUT", 303, "/b", 0, Kind::Follow,
            "https://s.example/b", "GET", false);
        row("a 301 leaves a HEAD a HEAD", false, "http://s.example/a", "HEAD", 301, "/b", 0, Kind::Follow,
            "http://s.example/b", "HEAD", false);
        row("up to TLS", false, "http://s.example/a", "GET", 301, "https://s.example/a", 0, Kind::Follow,
            "https://s.example/a", "GET", false);
        row("down from TLS", false, "https://s.example/a", "GET", 301, "http://s.example/a", 0, Kind::Refuse);
        row("not a web address", false, "https://s.example/a", "GET", 302, "ftp://s.example/a", 0,
            Kind::None);
        row("a sixth redirect", false, "https://s.example/a", "GET", 302, "/b", 5, Kind::Refuse);
        row("no Location", false, "https://s.example/a", "GET", 302, "", 0, Kind::None);
        row("not a redirect", false, "https://s.example/a", "GET", 200, "/b", 0, Kind::None);
    }

    void followsRedirectsByOneRule()
    {
        QFETCH(bool, token);
        QFETCH(QString, from);
        QFETCH(QByteArray, method);
        QFETCH(int, status);
        QFETCH(QByteArray, location);
        QFETCH(int, followed);
        QFETCH(Kind, kind);
        QFETCH(QString, target);
        QFETCH(QByteArray, methodThen);
        QFETCH(bool, keepsBody);

        HttpRequest request;
        request.method = method;
        request.url = QUrl(from);
        if (token)
            request.headers = {{"Authorization", "token t"}};
        const HttpClient::Redirect redirect = HttpClient::redirectFor(request, status, location, followed);
        QCOMPARE(redirect.kind, kind);
        if (kind == Kind::Follow) {
            QCOMPARE(redirect.target, QUrl(target));
            QCOMPARE(redirect.method, methodThen);
            QCOMPARE(redirect.keepsBody, keepsBody);
        }
        if (kind == Kind::Refuse)
            QVERIFY(!redirect.reason.isEmpty());
    }

    void sendsOnItsOwnThreadAndAnswersOnTheCallers()
    {
        StandInServer server;
        QVERIFY(server.start());
        const HttpClient client;
        QThread *madeOn = nullptr;
        QSet<QThread *> readOn;
        const QByteArray body(2 << 20, 'b');

        QList<QThread *> networkThreads;
        for (int round = 0; round < 2; ++round) {
            HttpRequest request;
            request.method = "POST";
            request.url = server.origin().resolved(QUrl("/repos/velmo-demo/shared-files/releases"));
            request.bodyDevice = [&madeOn, &readOn, body] {
                madeOn = QThread::currentThread();
                return std::unique_ptr<QIODevice>(std::make_unique<WatchedBody>(body, &readOn));
            };
            const auto outcome = runToEnd(sendAndSayWhere(client, request));
            QVERIFY2(!outcome->failure, qPrintable(failureText(outcome->failure)));
            QCOMPARE(outcome->value->resumedOn, QThread::currentThread());
            QCOMPARE(server.requests().last().bodySize, qint64(body.size()));
            QVERIFY(madeOn && madeOn != QThread::currentThread());
            QCOMPARE(readOn, QSet<QThread *>{madeOn});
            networkThreads << madeOn;
            readOn.clear();
        }
        // One thread for every request, not one each.
        QCOMPARE(networkThreads.first(), networkThreads.last());
    }

    void whatTheBodyDeviceThrowsReachesTheCaller()
    {
        StandInServer server;
        QVERIFY(server.start());
        HttpRequest request;
        request.method = "PUT";
        request.url = server.origin();
        request.bodyDevice = []() -> std::unique_ptr<QIODevice> {
            throw FileSystemError(QStringLiteral("Could not read the archive a.zip: gone"));
        };
        const auto outcome = runToEnd(HttpClient().send(request));
        QVERIFY(outcome->finished);
        QCOMPARE(failureText(outcome->failure), QStringLiteral("Could not read the archive a.zip: gone"));
        QTest::qWait(50);
        QVERIFY(server.requests().isEmpty());
    }

    // Whatever a caller let through, a line break never ends a header early on the wire.
    void sendsNoHeaderThatHoldsAControlCharacter()
    {
        StandInServer server;
        QVERIFY(server.start());
        for (const QByteArray &value : {QByteArray("token a\r\nX-Injected: 1"), QByteArray("a\nb"),
                                        QByteArray("a\0b", 3), QByteArray("a\x7f")}) {
            HttpRequest request;
            request.url = server.origin().resolved(QUrl("/user"));
            request.headers = {{"Accept", "*/*"}, {"Authorization", value}};
            const auto outcome = runToEnd(HttpClient().send(request));
            QCOMPARE(failureText(outcome->failure),
                     QStringLiteral("Nothing was sent: the header Authorization holds a control character."));
        }
        QTest::qWait(50);
        QVERIFY(server.requests().isEmpty());
    }

    void tellsTheTransportsFailuresApart_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<Failure>("failure");

        QTest::newRow("nothing listens") << "dead" << Failure::NoConnection;
        QTest::newRow("dropped before an answer") << "close=1" << Failure::NoConnection;
        QTest::newRow("an answer broken off") << "cut" << Failure::CutOff;
        QTest::newRow("silence past the inactivity limit") << "hang=1" << Failure::TimedOut;
        QTest::newRow("an answer slower than the deadline") << "trickle=40" << Failure::TimedOut;
        QTest::newRow("an answer slower than its limit after the request")
            << "answer:trickle=40" << Failure::TimedOut;
        QTest::newRow("the token sent elsewhere") << "elsewhere" << Failure::RedirectRefused;
        QTest::newRow("cancelled") << "cancel" << Failure::Cancelled;
    }

    void tellsTheTransportsFailuresApart()
    {
        QFETCH(QString, situation);
        QFETCH(Failure, failure);

        StandInServer server;
        QVERIFY(server.start());
        StandInServer elsewhere;
        QVERIFY(elsewhere.start());
        CutOffServer cutOff;
        TransferControl control;
        HttpRequest request;
        request.url = server.origin().resolved(QUrl("/repos/velmo-demo/shared-files"));
        request.headers = {{"Authorization", "token t"}};
        std::chrono::milliseconds limit{0};
        if (situation == u"dead") {
            QTcpServer gone;
            QVERIFY(gone.listen(QHostAddress::LocalHost));
            request.url.setPort(gone.serverPort());
        } else if (situation == u"cut") {
            request.url.setPort(cutOff.serverPort());
        } else if (situation == u"elsewhere") {
            server.setFault(StandInServer::Service::GitHub,
                            faultOf("redirect=" + QUrl::toPercentEncoding(elsewhere.origin().toString())));
        } else if (situation == u"cancel") {
            server.setFault(StandInServer::Service::GitHub, faultOf(QStringLiteral("hang=1")));
            QTimer::singleShot(200, &control, &TransferControl::cancel);
        } else {
            server.setFault(StandInServer::Service::GitHub, faultOf(situation.section(u':', -1)));
        }
        HttpReply::Limit ranOut = HttpReply::Limit::None;
        if (situation == u"hang=1") {
            limit = std::chrono::milliseconds(300);
            request.inactivityLimit = limit;
            ranOut = HttpReply::Limit::Inactivity;
        } else if (situation.startsWith(u"trickle")) {
            // Never silent for long, so the deadline and only the deadline ends it.
            limit = std::chrono::milliseconds(600);
            request.inactivityLimit = std::chrono::milliseconds(60000);
            request.deadline = limit;
            ranOut = HttpReply::Limit::Deadline;
        } else if (situation.startsWith(u"answer:")) {
            // A body, so the limit starts once its last byte is out.
            limit = std::chrono::milliseconds(600);
            request.method = "POST";
            request.url = server.origin().resolved(QUrl("/repos/velmo-demo/shared-files/releases"));
            request.body = QByteArray(64 << 10, 'b');
            request.inactivityLimit = std::chrono::milliseconds(60000);
            request.answerLimit = limit;
            ranOut = HttpReply::Limit::Answer;
        }

        const auto outcome = runToEnd(HttpClient().send(request, &control), 20000);
        QVERIFY2(outcome->finished && !outcome->failure, qPrintable(failureText(outcome->failure)));
        const HttpReply &reply = *outcome->value;
        QCOMPARE(reply.failure, failure);
        QCOMPARE(reply.status, 0);
        QVERIFY(!reply.answered());
        QCOMPARE(reply.timeout, limit);
        QCOMPARE(reply.limit, ranOut);
        if (failure == Failure::NoConnection || failure == Failure::CutOff)
            QVERIFY(!reply.networkErrorText.isEmpty());
        QVERIFY(elsewhere.requests().isEmpty());
    }

    void keepsCookiesAsABrowserWouldButNotWithTheToken()
    {
        StandInServer server;
        QVERIFY(server.start());
        const auto cookieOf = [&server](const HttpClient &client, bool token) {
            HttpRequest request;
            request.url = server.shortenerBaseUrl().resolved(QUrl("api-create.php?url=x"));
            if (token)
                request.headers = {{"Authorization", "token t"}};
            const auto outcome = runToEnd(client.send(request));
            if (!outcome->finished || outcome->failure)
                qFatal("the request failed");
            return server.requests().last().header("Cookie").value_or(QByteArray());
        };
        const auto setsACookie = [&server] {
            server.setFault(StandInServer::Service::Shortener,
                            faultOf(QStringLiteral("header=Set-Cookie: seen=1; Path=/&times=1")));
        };

        const HttpClient browser;
        setsACookie();
        QCOMPARE(cookieOf(browser, false), QByteArray());
        QCOMPARE(cookieOf(browser, false), QByteArray("seen=1"));
        QCOMPARE(cookieOf(HttpClient(), false), QByteArray());
        QCOMPARE(cookieOf(browser, true), QByteArray());

        const HttpClient github;
        setsACookie();
        QCOMPARE(cookieOf(github, true), QByteArray());
        QCOMPARE(cookieOf(github, true), QByteArray());
        QCOMPARE(cookieOf(github, false), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_http_client.moc"
