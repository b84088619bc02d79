// SPDX-License-Identifier: MIT
#include <QBuffer>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include "platform/network_errors.h"
#include "platform/transfer_control.h"
#include "services/github_api.h"
#include "support/share_fixture.h"

using testing::failureText;
using testing::runToEnd;
using testing::ShareFixture;

namespace {

QMap<QByteArray, QByteArray> headersOf(const StandInServer::Request &request)
{
    QMap<QByteArray, QByteArray> headers;
    for (const auto &[name, value] : request.headers)
        headers.insert(name.toLower(), value);
    return headers;
}

//! The same address with the host named "localhost": the same machine, but another host to the
//! rule that keeps the token on GitHub.
QUrl onLocalhost(const QUrl &url)
{
    QUrl other = url;
    other.setHost(QStringLiteral("localhost"));
    return other;
}

} // namespace

//! The one way Velmo talks to GitHub: the repository as the token sees it, the token kept to
//! GitHub's own addresses, redirects, and a request cancelled while it runs.
class TestGithubApi final : public QObject
{
    Q_OBJECT

private slots:
    void readsTheRepositoryAsTheTokenSeesIt_data()
    {
        QTest::addColumn<bool>("isPrivate");
        QTest::addColumn<bool>("canPush");

        QTest::newRow("public, writable") << false << true;
        QTest::newRow("private, writable") << true << true;
        QTest::newRow("public, read-only") << false << false;
    }

    void readsTheRepositoryAsTheTokenSeesIt()
    {
        QFETCH(bool, isPrivate);
        QFETCH(bool, canPush);

        ShareFixture fixture;
        fixture.server().addRepository("velmo-demo", "shared-files",
                                       StandInRepository{isPrivate, canPush, false});
        const GithubApi api(fixture.settings());

        const auto outcome = runToEnd(api.readRepository());
        QVERIFY2(!outcome->failure, qPrintable(failureText(outcome->failure)));
        QCOMPARE(outcome->value->fullName, QStringLiteral("velmo-demo/shared-files"));
        QCOMPARE(outcome->value->isPrivate, isPrivate);
        QCOMPARE(outcome->value->canPush, std::optional<bool>(canPush));

        const auto requests = fixture.server().requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QByteArray("GET"));
        QCOMPARE(requests.first().path, QByteArray("/repos/velmo-demo/shared-files"));
        const auto headers = headersOf(requests.first());
        QCOMPARE(headers.value("authorization"), "token " + fixture.options().token.toUtf8());
        QCOMPARE(headers.value("accept"), QByteArray("application/vnd.github+json"));
        QCOMPARE(headers.value("x-github-api-version"), QByteArray("2022-11-28"));
        QCOMPARE(headers.value("user-agent"), QByteArray("Velmo/" VELMO_VERSION));
    }

    void failsToReadTheRepositoryInWords_data()
    {
        QTest::addColumn<QString>("settingsLine");
        QTest::addColumn<QString>("serverToken");
        QTest::addColumn<QString>("words");

        QTest::newRow("no such repository")
            << "GITHUB_REPO_NAME=gone" << QString()
            << "Repository velmo-demo/gone not found: check GITHUB_USERNAME and GITHUB_REPO_NAME, and that "
               "GITHUB_TOKEN can see it.";
        QTest::newRow("token refused") << QString() << "another-token"
                                       << "GitHub does not accept the token: check GITHUB_TOKEN.";
    }

    void failsToReadTheRepositoryInWords()
    {
        QFETCH(QString, settingsLine);
        QFETCH(QString, serverToken);
        QFETCH(QString, words);

        ShareFixture fixture;
        if (!serverToken.isEmpty())
            fixture.server().setToken(serverToken);
        // The first definition of a key wins.
        const GithubApi api(Settings::fromText(settingsLine + u'\n' + fixture.settingsText()));
        const auto outcome = runToEnd(api.readRepository());
        QCOMPARE(failureText(outcome->failure), words);
    }

    void keepsTheTokenWhereGitHubIs_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("allowed");

        const QString api = QStringLiteral("https://api.github.com");
        QTest::newRow("the API itself") << api << "https://api.github.com/repos/o/r" << true;
        QTest::newRow("GitHub's uploads")
            << api << "https://uploads.github.com/repos/o/r/releases/1/assets" << true;
        QTest::newRow("uploads without TLS") << api << "http://uploads.github.com/repos/o/r" << false;
        QTest::newRow("uploads on another port") << api << "https://uploads.github.com:8443/x" << false;
        QTest::newRow("a look-alike host") << api << "https://uploads.github.com.evil.example/x" << false;
        QTest::newRow("github.com itself") << api << "https://github.com/o/r" << false;
        QTest::newRow("elsewhere") << api << "https://example.org/upload" << false;
        const QString enterprise = QStringLiteral("https://ghe.example/api/v3");
        QTest::newRow("enterprise uploads")
            << enterprise << "https://ghe.example/api/uploads/repos/o/r" << true;
        QTest::newRow("enterprise without TLS") << enterprise << "http://ghe.example/api/uploads" << false;
        QTest::newRow("enterprise, other host") << enterprise << "https://uploads.ghe.example/x" << false;
        const QString loopback = QStringLiteral("http://127.0.0.1:4000");
        QTest::newRow("loopback, other port") << loopback << "http://127.0.0.1:4001/uploads" << true;
        QTest::newRow("loopback by name") << loopback << "http://localhost:4001/uploads" << false;
        QTest::newRow("not a web address") << loopback << "file://127.0.0.1/etc/passwd" << false;
    }

    void keepsTheTokenWhereGitHubIs()
    {
        QFETCH(QString, base);
        QFETCH(QString, target);
        QFETCH(bool, allowed);
        QCOMPARE(GithubApi::mayCarryToken(QUrl(base), QUrl(target)), allowed);
    }

    void sendsNothingToAnotherHost()
    {
        ShareFixture fixture;
        StandInServer elsewhere;
        QVERIFY(elsewhere.start());
        const GithubApi api(fixture.settings());

        GithubRequest request;
        request.method = "POST";
        request.url =
            onLocalhost(elsewhere.githubApiBaseUrl().resolved(QUrl("/repos/velmo-demo/shared-files")));
        request.body = "bytes";
        const auto outcome = runToEnd(api.send(request));
        QVERIFY2(failureText(outcome->failure).startsWith("Nothing was sent to localhost:"),
                 qPrintable(failureText(outcome->failure)));
        QVERIFY(!failureText(outcome->failure).contains(fixture.options().token));
        QTest::qWait(100);
        QVERIFY(elsewhere.requests().isEmpty());
        QVERIFY(fixture.server().requests().isEmpty());
    }

    void followsRedirectsOnlyOnTheSameOrigin_data()
    {
        QTest::addColumn<bool>("sameOrigin");
        QTest::newRow("same origin") << true;
        QTest::newRow("another origin") << false;
    }

    void followsRedirectsOnlyOnTheSameOrigin()
    {
        QFETCH(bool, sameOrigin);

        ShareFixture fixture;
        StandInServer elsewhere;
        elsewhere.setToken(fixture.options().token);
        elsewhere.addRepository("velmo-demo", "shared-files");
        QVERIFY(elsewhere.start());
        const QUrl target = sameOrigin ? fixture.server().origin() : elsewhere.origin();
        fixture.server().setFault(
            StandInServer::Service::GitHub,
            *StandInFault::fromQuery(
                QUrlQuery("times=1&redirect=" + QUrl::toPercentEncoding(target.toString())), nullptr));
        const GithubApi api(fixture.settings());

        const auto outcome = runToEnd(api.readRepository());
        if (sameOrigin) {
            QVERIFY2(!outcome->failure, qPrintable(failureText(outcome->failure)));
            const auto requests = fixture.server().requestsTo(StandInServer::Service::GitHub);
            QCOMPARE(requests.size(), 2);
            QCOMPARE(headersOf(requests.last()).value("authorization"),
                     "token " + fixture.options().token.toUtf8());
        } else {
            QCOMPARE(failureText(outcome->failure),
                     QStringLiteral("GitHub sent the request to another address; it was not followed, so the "
                                    "token stayed with GitHub."));
            QVERIFY(elsewhere.requests().isEmpty());
        }
    }

    void givesUpARedirectLoopAfterFiveRedirects()
    {
        ShareFixture fixture;
        fixture.server().setFault(
            StandInServer::Service::GitHub,
            *StandInFault::fromQuery(
                QUrlQuery("redirect=" + QUrl::toPercentEncoding(fixture.server().origin().toString())),
                nullptr));
        const GithubApi api(fixture.settings());

        const auto outcome = runToEnd(api.readRepository());
        QCOMPARE(failureText(outcome->failure),
                 QStringLiteral("GitHub's redirects went round in a loop; the request was given up: try "
                                "again later."));
        QCOMPARE(fixture.server().requestsTo(StandInServer::Service::GitHub).size(), 6);
    }

    void aCancelAbortsTheRequestInFlight()
    {
        ShareFixture fixture;
        fixture.server().setFault(StandInServer::Service::GitHub,
                                  *StandInFault::fromQuery(QUrlQuery("hang=1"), nullptr));
        const GithubApi api(fixture.settings());
        TransferControl control;

        const auto outcome = testing::start(api.readRepository(&control));
        QTRY_COMPARE(fixture.server().requests().size(), 1);
        QVERIFY(!outcome->finished);
        control.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(outcome->finished, 2000);
        try {
            std::rethrow_exception(outcome->failure);
        } catch (const CancelledError &) {
        } catch (...) {
            QFAIL(qPrintable("not a CancelledError: " + failureText(outcome->failure)));
        }

        // Cancelled before it starts, a request is never sent.
        const auto again = runToEnd(api.readRepository(&control));
        QVERIFY(again->failure);
        QCOMPARE(fixture.server().requests().size(), 1);
    }

    void reportsHowMuchOfTheBodyIsOut()
    {
        ShareFixture fixture;
        const GithubApi api(fixture.settings());
        TransferControl control;
        QList<QPair<qint64, qint64>> reports;
        connect(&control, &TransferControl::progressed, &control, [&reports](qint64 sent, qint64 total) {
            reports.append({sent, total});
        });

        const QByteArray body(3 << 20, 'b');
        GithubRequest request;
        request.method = "POST";
        request.url = api.repositoryUrl({QStringLiteral("releases")});
        request.bodyDevice = [body] {
            auto device = std::make_unique<QBuffer>();
            device->setData(body);
            device->open(QIODevice::ReadOnly);
            return std::unique_ptr<QIODevice>(std::move(device));
        };
        request.reportsProgress = true;
        const auto outcome = runToEnd(api.send(request, &control));
        QVERIFY2(!outcome->failure, qPrintable(failureText(outcome->failure)));
        QCOMPARE(fixture.server().requests().last().bodySize, qint64(body.size()));

        QTRY_VERIFY(!reports.isEmpty() && reports.last().first == body.size());
        for (qsizetype i = 0; i < reports.size(); ++i) {
            QCOMPARE(reports[i].second, qint64(body.size()));
            if (i > 0)
                QVERIFY(reports[i].first >= reports[i - 1].first);
        }
    }
};

QTEST_GUILESS_MAIN(TestGithubApi)
#include "tst_github_api.moc"
