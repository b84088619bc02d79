// SPDX-License-Identifier: MIT
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrlQuery>

#include "platform/network_errors.h"
#include "support/share_fixture.h"

using testing::failureText;
using testing::runToEnd;
using testing::ShareFixture;

namespace {

const QByteArray kArchiveBytes("PK\x03\x04 pretend archive \x00\x01\x02\xfe\xff", 26);

//! The first folder name the fixture's random source draws.
QString firstFolder(std::uint64_t seed)
{
    RandomService random(seed);
    return random.getRandomString();
}

} // namespace

//! The upload: the request on the wire, where each file lands, what a reply must hold, and every
//! way it can fail, each ending in an error a user can read and none carrying the token.
class TestGithubService final : public QObject
{
    Q_OBJECT

private slots:
    void formatsTheCommitDateOnTheTwelveHourClock_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("date");

        QTest::newRow("afternoon") << QTime(14, 5, 9) << "03-03-2024 02:05:09";
        QTest::newRow("half past midnight") << QTime(0, 30, 0) << "03-03-2024 12:30:00";
        QTest::newRow("half past noon") << QTime(12, 30, 0) << "03-03-2024 12:30:00";
        QTest::newRow("one o'clock") << QTime(13, 0, 1) << "03-03-2024 01:00:01";
        QTest::newRow("late morning") << QTime(11, 59, 59) << "03-03-2024 11:59:59";
        QTest::newRow("last second") << QTime(23, 59, 59) << "03-03-2024 11:59:59";
    }

    void formatsTheCommitDateOnTheTwelveHourClock()
    {
        QFETCH(QTime, time);
        QFETCH(QString, date);
        QCOMPARE(GithubService::formatCommitDate(QDateTime(QDate(2024, 3, 3), time)), date);
    }

    void sendsExactlyTheseBytes()
    {
        ShareFixture fixture;
        const QString archive =
            fixture.writeFile(QStringLiteral("report_pdf_AbCdEfGhIjKlMnO.zip"), kArchiveBytes);

        const auto outcome = runToEnd(fixture.github().uploadFileAnonymous(archive));
        QVERIFY2(!outcome->failure, qPrintable(failureText(outcome->failure)));

        const QString folder = firstFolder(fixture.options().seed);
        const auto puts = fixture.server().requestsTo(StandInServer::Service::GitHub);
        QCOMPARE(puts.size(), 1);
        const StandInServer::Request &put = puts.first();
        QCOMPARE(put.method, QByteArray("PUT"));
        QCOMPARE(put.path, "/repos/velmo-demo/shared-files/contents/" + folder.toLatin1() +
                               "/report_pdf_AbCdEfGhIjKlMnO.zip");
        QCOMPARE(put.query, QByteArray());

        const QByteArray body = "{\"path\":\"" + folder.toLatin1() +
                                "/report_pdf_AbCdEfGhIjKlMnO.zip\",\"message\":\"\xE2\x98\x84\xEF\xB8\x8F -> "
                                "'report_pdf_AbCdEfGhIjKlMnO.zip' | 03-03-2024 02:05:09\",\"content\":\"" +
                                kArchiveBytes.toBase64() + "\"}";
        QCOMPARE(put.body, body);

        QMap<QByteArray, QByteArray> headers;
        for (const auto &[name, value] : put.headers)
            headers.insert(name.toLower(), value);
        const QMap<QByteArray, QByteArray> expected{
            {"host", "127.0.0.1:" + QByteArray::number(fixture.server().port())},
            {"authorization", "token " + fixture.options().token.toLatin1()},
            {"content-type", "text/plain; charset=utf-8"},
            {"content-length", QByteArray::number(body.size())},
            {"user-agent", "Velmo/" VELMO_VERSION},
            {"accept", "application/vnd.github+json"},
        };
        // Qt adds its transport headers, whose values depend on its version and the locale; nothing else.
        for (const QByteArray transport : {"connection", "accept-encoding", "accept-language"})
            QVERIFY(!headers.take(transport).isEmpty());
        QCOMPARE(headers, expected);

        QCOMPARE(fixture.server().storedFile("velmo-demo", "shared-files",
                                             folder + "/report_pdf_AbCdEfGhIjKlMnO.zip"),
                 std::optional<QByteArray>(kArchiveBytes));
        QVERIFY(outcome->value->startsWith(fixture.server().origin().toString() + "/s/"));
    }

    void landsAnyNameAtExactlyThatPath_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("repo");
        QTest::addColumn<QString>("archiveName");

        QTest::newRow("hash and question mark") << "velmo-demo"
                                                << "shared-files"
                                                << "my report #1?_pdf_AbC.zip";
        QTest::newRow("percent") << "velmo-demo"
                                 << "shared-files"
                                 << "100%25_done%_AbC.zip";
        QTest::newRow("ampersand, equals, plus") << "velmo-demo"
                                                 << "shared-files"
                                                 << "a&b=c+d_AbC.zip";
        QTest::newRow("spaces") << "velmo-demo"
                                << "shared-files"
                                << "  two  spaces _AbC.zip";
        QTest::newRow("quotes and back-slash") << "velmo-demo"
                                               << "shared-files"
                                               << "it's \"q\" \\ _AbC.zip";
        QTest::newRow("non-ASCII") << "velmo-demo"
                                   << "shared-files"
                                   << QStringLiteral(u"\u00dcbung \u6587\u4ef6 \U0001F600_AbC.zip");
        QTest::newRow("odd owner and repository") << "the owner"
                                                  << "repo?1&x=%"
                                                  << "a_AbC.zip";
    }

    void landsAnyNameAtExactlyThatPath()
    {
        QFETCH(QString, owner);
        QFETCH(QString, repo);
        QFETCH(QString, archiveName);

        ShareFixture::Options options;
        options.owner = owner;
        options.repo = repo;
        ShareFixture fixture(options);
        const QString archive = fixture.writeFile(archiveName, kArchiveBytes);

        const auto outcome = runToEnd(fixture.github().uploadFileAnonymous(archive));
        QVERIFY2(!outcome->failure, qPrintable(failureText(outcome->failure)));
        const QString path = firstFolder(fixture.options().seed) + u'/' + archiveName;
        QCOMPARE(fixture.server().storedPaths().size(), 1);
        QCOMPARE(fixture.server().storedFile(owner, repo, path), std::optional<QByteArray>(kArchiveBytes));
        const QJsonObject body = QJsonDocument::fromJson(fixture.server().requests().first().body).object();
        QCOMPARE(body.value("path").toString(), path);
        QVERIFY(body.value("message").toString().contains(u'\'' + archiveName + u'\''));
    }

    void refusesToStartWithoutASetting_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("empty");

        for (const char *key : {"GITHUB_TOKEN", "GITHUB_USERNAME", "GITHUB_REPO_NAME"}) {
            QTest::addRow("%s missing", key) << QString::fromLatin1(key) << false;
            QTest::addRow("%s empty", key) << QString::fromLatin1(key) << true;
        }
    }

    void refusesToStartWithoutASetting()
    {
        QFETCH(QString, key);
        QFETCH(bool, empty);

        ShareFixture fixture;
        QStringList lines = fixture.settingsText().split(u'\n');
        for (QString &line : lines) {
            if (line.startsWith(key + u'='))
                line = empty ? key + u'=' : QString();
        }
        fixture.setSettingsText(lines.join(u'\n'));
        const QString archive = fixture.writeFile(QStringLiteral("a_AbC.zip"), kArchiveBytes);

        const auto outcome = runToEnd(fixture.github().uploadFileAnonymous(archive));
        QVERIFY(outcome->failure);
        QVERIFY2(failureText(outcome->failure).contains(key), qPrintable(failureText(outcome->failure)));
        QVERIFY(fixture.server().requests().isEmpty());
    }

    void failsReadablyWhenGitHubDoesNotCreateTheFile_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("serverToken");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");

        const QString token = ShareFixture::Options().token;
        QTest::newRow("bad credentials")
            << QString() << "another-token" << 401 << "GitHub refused the upload (401): Bad credentials";
        QTest::newRow("400") << "status=400&message=Problems parsing JSON" << token << 400
                             << "GitHub refused the upload (400): Problems parsing JSON";
        QTest::newRow("403 forbidden")
            << "status=403&message=Resource not accessible by personal access token" << token << 403
            << "GitHub refused the upload (403): Resource not accessible by personal access token";
        QTest::newRow("403 rate limit")
            << "status=403&rate-limit=1" << token << 403
            << "GitHub refused the upload (403): API rate limit exceeded for 127.0.0.1.";
        QTest::newRow("404") << "status=404&message=Not Found" << token << 404
                             << "GitHub refused the upload (404): Not Found";
        QTest::newRow("409") << "status=409&message=Conflict" << token << 409
                             << "GitHub refused the upload (409): Conflict";
        QTest::newRow("422 sha")
            << "status=422&message=Invalid request.\n\n\"sha\" wasn't supplied." << token << 422
            << "GitHub refused the upload (422): Invalid request.\n\n\"sha\" wasn't supplied.";
        QTest::newRow("429 retry after")
            << "status=429&retry-after=30" << token << 429
            << "GitHub refused the upload (429): Too Many Requests (try again in 30 seconds)";
        QTest::newRow("500 without body")
            << "status=500&body=" << token << 500 << "GitHub refused the upload (500)";
        QTest::newRow("502 html") << "status=502&body=<html>Bad gateway</html>" << token << 502
                                  << "GitHub refused the upload (502)";
        QTest::newRow("not JSON") << "malformed=not-json" << token << 201
                                  << "GitHub's reply to the upload could not be read (201): it is not JSON";
        QTest::newRow("a list")
            << "malformed=json-list" << token << 201
            << "GitHub's reply to the upload could not be read (201): it is not a JSON object";
        QTest::newRow("content not an object")
            << "malformed=content-wrong-type" << token << 201
            << "GitHub's reply to the upload could not be read (201): it names no created file";
        QTest::newRow("no download_url")
            << "malformed=missing-download-url" << token << 201
            << "GitHub's reply to the upload could not be read (201): the file has no download address";
        QTest::newRow("download_url not text")
            << "status=201&body={\"content\":{\"download_url\":7}}" << token << 201
            << "GitHub's reply to the upload could not be read (201): the file has no download address";
    }

    void failsReadablyWhenGitHubDoesNotCreateTheFile()
    {
        QFETCH(QString, fault);
        QFETCH(QString, serverToken);
        QFETCH(int, status);
        QFETCH(QString, message);

        ShareFixture fixture;
        fixture.server().setToken(serverToken);
        if (!fault.isEmpty())
            fixture.server().setFault(StandInServer::Service::GitHub,
                                      *StandInFault::fromQuery(QUrlQuery(fault), nullptr));
        const QString archive = fixture.writeFile(QStringLiteral("a_AbC.zip"), kArchiveBytes);

        const auto outcome = runToEnd(fixture.github().uploadFileAnonymous(archive));
        QVERIFY(outcome->failure);
        try {
            std::rethrow_exception(outcome->failure);
        } catch (const ReplyError &error) {
            QCOMPARE(error.message(), message);
            QCOMPARE(error.status(), status);
        } catch (...) {
            QFAIL(qPrintable("not a ReplyError: " + failureText(outcome->failure)));
        }
        QVERIFY(fixture.server().requestsTo(StandInServer::Service::Shortener).isEmpty());
        QVERIFY(!failureText(outcome->failure).contains(fixture.options().token));
        QVERIFY(!fixture.logged(fixture.options().token));
    }

    void sharesTheDownloadAddressWhenShorteningFails_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("logged");

        QTest::newRow("500") << "status=500"
                             << "Post Request Failed.";
        QTest::newRow("200") << "status=200"
                             << "Post Request Failed.";
        QTest::newRow("no answer") << "hang=1"
                                   << "Post Request Failed.";
        QTest::newRow("not JSON") << "malformed=not-json"
                                  << "Short link unavailable; sharing the download address.";
        QTest::newRow("no result") << "malformed=no-result"
                                   << "Short link unavailable; sharing the download address.";
        QTest::newRow("no link") << "status=201&body={\"result\":{}}" << QString();
    }

    void sharesTheDownloadAddressWhenShorteningFails()
    {
        QFETCH(QString, fault);
        QFETCH(QString, logged);

        ShareFixture::Options options;
        options.shortenerTimeLimit = std::chrono::milliseconds(1500);
        ShareFixture fixture(options);
        fixture.server().setFault(StandInServer::Service::Shortener,
                                  *StandInFault::fromQuery(QUrlQuery(fault), nullptr));
        const QString archive = fixture.writeFile(QStringLiteral("a_AbC.zip"), kArchiveBytes);

        const auto outcome = runToEnd(fixture.github().uploadFileAnonymous(archive));
        QVERIFY2(!outcome->failure, qPrintable(failureText(outcome->failure)));
        const QString downloadUrl = fixture.server().origin().toString() +
                                    "/raw/velmo-demo/shared-files/main/" +
                                    firstFolder(fixture.options().seed) + "/a_AbC.zip";
        QCOMPARE(*outcome->value, downloadUrl);
        QCOMPARE(fixture.messages(LogLevel::Error), logged.isEmpty() ? QStringList() : QStringList{logged});
    }

    void keepsTheTokenOnGitHubsOrigin()
    {
        ShareFixture fixture;
        StandInServer elsewhere;
        elsewhere.setToken(fixture.options().token);
        QVERIFY(elsewhere.start());
        fixture.server().setFault(
            StandInServer::Service::GitHub,
            *StandInFault::fromQuery(
                QUrlQuery("redirect=" + QUrl::toPercentEncoding(elsewhere.origin().toString())), nullptr));
        const QString archive = fixture.writeFile(QStringLiteral("a_AbC.zip"), kArchiveBytes);

        const auto outcome = runToEnd(fixture.github().uploadFileAnonymous(archive));
        QVERIFY(outcome->failure);
        QVERIFY2(failureText(outcome->failure).contains("not followed"),
                 qPrintable(failureText(outcome->failure)));
        QVERIFY(elsewhere.requests().isEmpty());
        QVERIFY(elsewhere.storedPaths().isEmpty());
    }

    void followsARedirectOnTheSameOriginWithTheWholeBody()
    {
        ShareFixture fixture;
        fixture.server().setFault(
            StandInServer::Service::GitHub,
            *StandInFault::fromQuery(QUrlQuery("times=1&redirect=" +
                                               QUrl::toPercentEncoding(fixture.server().origin().toString())),
                                     nullptr));
        const QString archive = fixture.writeFile(QStringLiteral("a_AbC.zip"), kArchiveBytes);

        const auto outcome = runToEnd(fixture.github().uploadFileAnonymous(archive));
        QVERIFY2(!outcome->failure, qPrintable(failureText(outcome->failure)));
        QCOMPARE(fixture.server().requestsTo(StandInServer::Service::GitHub).size(), 2);
        QCOMPARE(fixture.server().storedFile("velmo-demo", "shared-files",
                                             firstFolder(fixture.options().seed) + "/a_AbC.zip"),
                 std::optional<QByteArray>(kArchiveBytes));
    }

    void failsReadablyWhenTheConnectionDoes_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");

        QTest::newRow("no answer") << "hang=1"
                                   << "GitHub did not answer for 1500 ms; the upload was stopped.";
        QTest::newRow("dropped mid-upload") << "close=1"
                                            << "The upload to GitHub failed: ";
    }

    void failsReadablyWhenTheConnectionDoes()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);

        ShareFixture::Options options;
        options.transferTimeout = std::chrono::milliseconds(1500);
        ShareFixture fixture(options);
        fixture.server().setFault(StandInServer::Service::GitHub,
                                  *StandInFault::fromQuery(QUrlQuery(fault), nullptr));
        // Large enough that the connection drops while the body is still on its way.
        QByteArray bytes(3 << 20, 'v');
        const QString archive = fixture.writeFile(QStringLiteral("a_AbC.zip"), bytes);

        const auto outcome = runToEnd(fixture.github().uploadFileAnonymous(archive));
        QVERIFY(outcome->failure);
        try {
            std::rethrow_exception(outcome->failure);
        } catch (const NetworkError &error) {
            QVERIFY2(error.message().startsWith(message), qPrintable(error.message()));
            QVERIFY(!error.message().contains(fixture.options().token));
        } catch (...) {
            QFAIL(qPrintable("not a NetworkError: " + failureText(outcome->failure)));
        }
        QVERIFY(fixture.server().storedPaths().isEmpty());
        QVERIFY(!fixture.logged(fixture.options().token));
    }

    void readsTheArchiveBeforeSendingAnything()
    {
        ShareFixture fixture;
        const auto outcome =
            runToEnd(fixture.github().uploadFileAnonymous(fixture.filesFolder() + "/gone_AbC.zip"));
        QVERIFY(outcome->failure);
        QVERIFY2(failureText(outcome->failure).startsWith("Could not read the archive gone_AbC.zip"),
                 qPrintable(failureText(outcome->failure)));
        QVERIFY(fixture.server().requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestGithubService)
#include "tst_github_service.moc"
