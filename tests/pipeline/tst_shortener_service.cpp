// SPDX-License-Identifier: MIT
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTest>
#include <QUrlQuery>

#include "platform/network_errors.h"
#include "support/share_fixture.h"
#include "support/test_http.h"

using testing::failureText;
using testing::runToEnd;
using testing::ShareFixture;

namespace {

const QByteArray kArchiveBytes("PK\x05\x06" + QByteArray(18, '\0'));

//! The shortener's base address on a port where nothing listens any more.
QString deadBaseUrl()
{
    QTcpServer listener;
    if (!listener.listen(QHostAddress::LocalHost))
        qFatal("no free port");
    return QStringLiteral("http://127.0.0.1:%1/shortener/v2/").arg(listener.serverPort());
}

//! The error line each protocol logs for a request that gave no short link.
QString failureLine(const QString &protocol)
{
    return protocol == u"classic" ? QStringLiteral("Post Request Failed.")
                                  : QStringLiteral("Get Request Failed.");
}

} // namespace

//! The link shorteners: the request each protocol puts on the wire, the log lines they share, what
//! counts as success, the failures that leave the download address as the link, the time limit,
//! and the classic protocol's own rules.
class TestShortenerService final : public QObject
{
    Q_OBJECT

private:
    //! A fixture whose settings choose `protocol` (the fixture alone names only the base address).
    static std::unique_ptr<ShareFixture> fixtureFor(const QString &protocol,
                                                    ShareFixture::Options options = {})
    {
        auto fixture = std::make_unique<ShareFixture>(std::move(options));
        fixture->setSettingsText(fixture->settingsText() + QStringLiteral("SHORTENER=%1\n").arg(protocol));
        return fixture;
    }

private slots:
    void formatsTheRequestTime_data()
    {
        QTest::addColumn<qint64>("microseconds");
        QTest::addColumn<QString>("text");

        const qint64 base = QDateTime(QDate(2024, 3, 3), QTime(14, 5, 9)).toMSecsSinceEpoch() * 1000;
        QTest::newRow("whole milliseconds") << base + 250000 << "2024-03-03 14:05:09.250";
        QTest::newRow("with microseconds") << base + 250731 << "2024-03-03 14:05:09.250731";
        QTest::newRow("one microsecond") << base + 1 << "2024-03-03 14:05:09.000001";
        QTest::newRow("on the second") << base << "2024-03-03 14:05:09.000";
    }

    void formatsTheRequestTime()
    {
        QFETCH(qint64, microseconds);
        QFETCH(QString, text);
        const std::chrono::system_clock::time_point time{std::chrono::microseconds(microseconds)};
        QCOMPARE(ShortenerService::formatRequestTime(time), text);
    }

    // ---------------------------------------------------------------------------------------
    // Every protocol

    void eachProtocolAsksInItsOwnWords_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("otherParameters");

        QTest::newRow("classic") << "classic" << QByteArray("POST") << "shorten" << QStringList();
        QTest::newRow("isgd") << "isgd" << QByteArray("GET") << "create.php" << QStringList{"format=json"};
        QTest::newRow("tinyurl") << "tinyurl" << QByteArray("GET") << "api-create.php" << QStringList();
    }

    void eachProtocolAsksInItsOwnWords()
    {
        QFETCH(QString, protocol);
        QFETCH(QByteArray, method);
        QFETCH(QString, path);
        QFETCH(QStringList, otherParameters);
        const auto fixture = fixtureFor(protocol);
        const QString downloadUrl =
            fixture->server().origin().toString() + "/raw/o/r/main/F/a%20b.zip?v=2&x=1";

        const auto outcome = runToEnd(fixture->shortener().getShortUrl(downloadUrl));
        QVERIFY2(!outcome->failure, qPrintable(failureText(outcome->failure)));
        QVERIFY(outcome->value && outcome->value->has_value());
        const QUrl shortLink(**outcome->value);
        QCOMPARE(shortLink.adjusted(QUrl::RemovePath), fixture->server().origin());
        const testing::HttpResult followed = testing::httpRequest("GET", shortLink);
        QCOMPARE(followed.status, 302);
        QCOMPARE(QString::fromUtf8(followed.header("Location")), downloadUrl);

        const auto asked = fixture->server().requestsTo(StandInServer::Service::Shortener);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].method, method);
        const QByteArray basePath = fixture->server().shortenerBaseUrl().path().toLatin1();
        QCOMPARE(asked[0].path, basePath + path.toLatin1());
        QCOMPARE(asked[0].bodySize, 0);
        const QUrlQuery query(QString::fromUtf8(asked[0].query));
        QCOMPARE(query.queryItemValue("url", QUrl::FullyDecoded), downloadUrl);
        for (const QString &parameter : otherParameters)
            QCOMPARE(query.queryItemValue(parameter.section(u'=', 0, 0)), parameter.section(u'=', 1));
        QCOMPARE(query.queryItems().size(), otherParameters.size() + 1);

        const QString sent = QString::fromUtf8(asked[0].path.mid(basePath.size()) + '?' + asked[0].query);
        const QStringList lines = fixture->messages(LogLevel::Debug);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QString::fromLatin1(method) + ":: 2024-03-03 14:05:09.250 : " + sent);
        QVERIFY2(
            QRegularExpression(QStringLiteral("^Last request took : \\d+ ms\\.$")).match(lines[1]).hasMatch(),
            qPrintable(lines[1]));
        QCOMPARE(lines[2], "Request : " + fixture->server().shortenerBaseUrl().toString() + sent);
        QVERIFY(fixture->messages(LogLevel::Error).isEmpty());
    }

    // A shortener holds no credentials: its request may go on to any origin no less safe, as a
    // browser would send it there.
    void followsARedirectToAnotherOrigin_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("methodThere");
        QTest::addColumn<bool>("answeredThere");

        QTest::newRow("classic, 307: the POST again") << "classic" << 307 << QByteArray("POST") << true;
        QTest::newRow("classic, 302: a GET") << "classic" << 302 << QByteArray("GET") << false;
        QTest::newRow("classic, 303: a GET") << "classic" << 303 << QByteArray("GET") << false;
        QTest::newRow("isgd, 301") << "isgd" << 301 << QByteArray("GET") << true;
        QTest::newRow("tinyurl, 308") << "tinyurl" << 308 << QByteArray("GET") << true;
    }

    void followsARedirectToAnotherOrigin()
    {
        QFETCH(QString, protocol);
        QFETCH(int, status);
        QFETCH(QByteArray, methodThere);
        QFETCH(bool, answeredThere);
        const auto fixture = fixtureFor(protocol);
        StandInServer elsewhere;
        QVERIFY(elsewhere.start());
        const QString downloadUrl = fixture->server().origin().toString() + "/raw/o/r/main/F/a.zip";
        const QString query = protocol == u"classic" ? QStringLiteral("shorten?url=")
                              : protocol == u"isgd"  ? QStringLiteral("create.php?format=json&url=")
                                                     : QStringLiteral("api-create.php?url=");
        const QByteArray there = elsewhere.shortenerBaseUrl().toEncoded() + query.toLatin1() +
                                 QUrl::toPercentEncoding(downloadUrl);
        StandInFault fault;
        fault.status = status;
        fault.headers = {{"Location", there}};
        fault.times = 1;
        fixture->server().setFault(StandInServer::Service::Shortener, fault);

        const auto outcome = runToEnd(fixture->shortener().getShortUrl(downloadUrl));
        QVERIFY2(outcome->finished && !outcome->failure, qPrintable(failureText(outcome->failure)));
        const auto arrived = elsewhere.requestsTo(StandInServer::Service::Shortener);
        QCOMPARE(arrived.size(), 1);
        QCOMPARE(arrived[0].method, methodThere);
        QCOMPARE(arrived[0].bodySize, 0);
        QCOMPARE(arrived[0].header("Content-Type").has_value(), methodThere == "POST");
        if (answeredThere) {
            QVERIFY(outcome->value->has_value());
            QVERIFY(outcome->value->value().startsWith(elsewhere.origin().toString()));
            QCOMPARE(fixture->messages(LogLevel::Debug).last(), "Request : " + QString::fromUtf8(there));
        } else {
            QCOMPARE(*outcome->value, std::nullopt);
            QCOMPARE(fixture->messages(LogLevel::Error), QStringList{"Post Request Failed."});
        }
    }

    void givesUpARedirectLoopAfterFiveRedirects()
    {
        const auto fixture = fixtureFor(QStringLiteral("isgd"));
        fixture->server().setFault(
            StandInServer::Service::Shortener,
            *StandInFault::fromQuery(
                QUrlQuery("redirect=" + QUrl::toPercentEncoding(fixture->server().origin().toString())),
                nullptr));

        const auto outcome = runToEnd(fixture->shortener().getShortUrl("http://127.0.0.1:9/raw/a.zip"));
        QVERIFY2(outcome->finished && !outcome->failure, qPrintable(failureText(outcome->failure)));
        QCOMPARE(*outcome->value, std::nullopt);
        QCOMPARE(fixture->server().requestsTo(StandInServer::Service::Shortener).size(), 6);
        QCOMPARE(fixture->messages(LogLevel::Error), QStringList{"Get Request Failed."});
        QCOMPARE(fixture->entries().last().error.value_or(QString()),
                 QStringLiteral("The link shortener's redirects went round in a loop."));
    }

    // A private file's download address carries an access token; a shortener is a third party.
    void neverSendsAFilesAccessToken_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("query");
        QTest::newRow("classic") << "classic"
                                 << "?token=AAQS7PRIVATEDOWNLOADTOKEN";
        QTest::newRow("isgd, among other parameters") << "isgd"
                                                      << "?v=2&token=AAQS7PRIVATEDOWNLOADTOKEN&x=1";
        QTest::newRow("tinyurl, in capitals") << "tinyurl"
                                              << "?TOKEN=AAQS7PRIVATEDOWNLOADTOKEN";
    }

    void neverSendsAFilesAccessToken()
    {
        QFETCH(QString, protocol);
        QFETCH(QString, query);
        const auto fixture = fixtureFor(protocol);
        const QString downloadUrl = fixture->server().origin().toString() + "/raw/o/r/main/F/a.zip" + query;

        const auto outcome = runToEnd(fixture->shortener().getShortUrl(downloadUrl));
        QVERIFY2(outcome->finished && !outcome->failure, qPrintable(failureText(outcome->failure)));
        QCOMPARE(*outcome->value, std::nullopt);
        QVERIFY(fixture->server().requests().isEmpty());
        QVERIFY(!fixture->logged("AAQS7PRIVATEDOWNLOADTOKEN"));
        QCOMPARE(fixture->messages(LogLevel::Debug),
                 QStringList{"Short link skipped: the address carries an access token."});
    }

    void aFailedShorteningSharesTheDownloadAddress_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("reason");

        QTest::newRow("classic refuses") << "classic"
                                         << "status=400"
                                         << "The link shortener refused the request (400)";
        QTest::newRow("isgd refuses")
            << "isgd"
            << "status=400&message=Please specify a valid URL to shorten."
            << "The link shortener gave no short link: Please specify a valid URL to shorten. (error code 1)";
        QTest::newRow("isgd refuses in a 200")
            << "isgd"
            << R"(status=200&body={"errorcode":3,"errormessage":"Rate limit exceeded."})"
            << "The link shortener gave no short link: Rate limit exceeded. (error code 3)";
        QTest::newRow("isgd without a link")
            << "isgd"
            << "malformed=no-result"
            << "The link shortener's reply could not be read: it has no short link";
        QTest::newRow("isgd not JSON")
            << "isgd"
            << "malformed=not-json"
            << "The link shortener's reply could not be read: it is not a JSON object";
        QTest::newRow("tinyurl refuses") << "tinyurl"
                                         << "status=500"
                                         << "The link shortener refused the request (500): \"Error\"";
        QTest::newRow("tinyurl answers no address") << "tinyurl"
                                                    << "malformed=not-json"
                                                    << "The link shortener's reply could not be read: "
                                                       "\"<html><body>Service busy</body></html>\" is no "
                                                       "web address";
        // Only a web address becomes the link on screen, on the clipboard, in the QR code and in
        // the history.
        const QString notALink =
            QStringLiteral("The link shortener's answer is not a web address Velmo shares");
        const auto classicAnswers = [&notALink](const char *name, const QString &link) {
            QTest::newRow(name) << "classic"
                                << "status=201&body={\"result\":{\"full_short_link\":\"" + link + "\"}}"
                                << notALink;
        };
        classicAnswers("classic answers a script", "javascript:alert(1)");
        classicAnswers("classic answers a page", "data:text/html,<script>alert(1)</script>");
        classicAnswers("classic answers a local file", "file:///etc/passwd");
        classicAnswers("classic answers an escape", "https://s.example/a\\u001b[2J");
        classicAnswers("classic answers a NUL", "https://s.example/a\\u0000b");
        classicAnswers("classic answers a line break", "https://s.example/a\\r\\nb");
        classicAnswers("classic answers a right-to-left override", "https://s.example/\\u202Efdp.exe");
        classicAnswers("classic answers 2,001 characters", "https://s.example/" + QString(1983, u'a'));
        QTest::newRow("isgd answers a script")
            << "isgd"
            << R"x(status=200&body={"shorturl":"javascript:alert(1)"})x"
            << "The link shortener's reply could not be read: it has no short link";
        QTest::newRow("tinyurl answers a script")
            << "tinyurl"
            << "status=200&body=javascript:alert(1)"
            << "The link shortener's reply could not be read: \"javascript:alert(1)\" is no web address";
        for (const char *protocol : {"classic", "isgd", "tinyurl"}) {
            QTest::addRow("%s never answers", protocol)
                << protocol << "hang=1"
                << "The link shortener did not answer within 1500 ms; the request was stopped.";
            QTest::addRow("%s drops the connection", protocol) << protocol << "close=1"
                                                               << "Could not reach the link shortener";
            QTest::addRow("%s is not there", protocol) << protocol << "dead"
                                                       << "Could not reach the link shortener";
        }
    }

    void aFailedShorteningSharesTheDownloadAddress()
    {
        QFETCH(QString, protocol);
        QFETCH(QString, fault);
        QFETCH(QString, reason);
        ShareFixture::Options options;
        options.shortenerTimeLimit = std::chrono::milliseconds(1500);
        const auto fixture = fixtureFor(protocol, options);
        if (fault == u"dead") {
            fixture->setSettingsText(fixture->settingsText().replace(
                                         fixture->server().shortenerBaseUrl().toString(), deadBaseUrl()) +
                                     "SHORTENER=" + protocol + "\n");
        } else {
            fixture->server().setFault(StandInServer::Service::Shortener,
                                       *StandInFault::fromQuery(QUrlQuery(fault), nullptr));
        }
        const QString archive = fixture->writeFile(QStringLiteral("a_AbC.zip"), kArchiveBytes);

        const auto outcome = runToEnd(fixture->github().uploadFileAnonymous(archive));
        QVERIFY2(!outcome->failure, qPrintable(failureText(outcome->failure)));
        const QUrl link(outcome->value->link);
        QVERIFY2(link.path().startsWith("/raw/velmo-demo/shared-files/main/") &&
                     link.path().endsWith("/a_AbC.zip"),
                 qPrintable(link.toString()));
        QCOMPARE(testing::httpRequest("GET", link).body, kArchiveBytes);

        QCOMPARE(fixture->messages(LogLevel::Error), QStringList{failureLine(protocol)});
        const DeveloperLogEntry &failure = fixture->entries().last();
        QVERIFY2(failure.error.value_or(QString()).startsWith(reason),
                 qPrintable(failure.error.value_or("none")));
        QVERIFY(failure.stackTrace.has_value());
    }

    void theTimeLimitCoversTheWholeRequest_data()
    {
        QTest::addColumn<QString>("protocol");
        QTest::newRow("classic") << "classic";
        QTest::newRow("isgd") << "isgd";
        QTest::newRow("tinyurl") << "tinyurl";
    }

    void theTimeLimitCoversTheWholeRequest()
    {
        QFETCH(QString, protocol);
        ShareFixture::Options options;
        options.shortenerTimeLimit = std::chrono::milliseconds(1000);
        const auto fixture = fixtureFor(protocol, options);
        // Never silent for long, so a limit on silence alone would wait for the whole answer (over
        // ten seconds at this pace).
        fixture->server().setFault(StandInServer::Service::Shortener,
                                   *StandInFault::fromQuery(QUrlQuery("trickle=60"), nullptr));

        QElapsedTimer stopwatch;
        stopwatch.start();
        const auto outcome = runToEnd(fixture->shortener().getShortUrl("http://127.0.0.1:9/raw/a.zip"));
        const qint64 elapsed = stopwatch.elapsed();
        QVERIFY(outcome->finished && !outcome->failure);
        QCOMPARE(*outcome->value, std::nullopt);
        // Well short of the whole answer's ten seconds and more, however busy the machine.
        QVERIFY2(elapsed >= 1000 && elapsed < 8000, qPrintable(QString::number(elapsed)));
        QCOMPARE(
            fixture->entries().last().error.value_or(QString()),
            QStringLiteral("The link shortener did not answer within 1 second; the request was stopped."));
    }

    void aSilentShortenerHoldsTheLinkBackForTenSecondsOnly()
    {
        // The limits in use: the upload's own would let it wait a minute.
        const auto fixture = fixtureFor(QStringLiteral("isgd"));
        fixture->server().setFault(StandInServer::Service::Shortener,
                                   *StandInFault::fromQuery(QUrlQuery("hang=1"), nullptr));
        const QString archive = fixture->writeFile(QStringLiteral("a_AbC.zip"), kArchiveBytes);

        QElapsedTimer stopwatch;
        stopwatch.start();
        const auto outcome = runToEnd(fixture->github().uploadFileAnonymous(archive), 40000);
        const qint64 elapsed = stopwatch.elapsed();
        QVERIFY2(outcome->finished && !outcome->failure, qPrintable(failureText(outcome->failure)));
        QVERIFY(outcome->value->link.endsWith("/a_AbC.zip"));
        // Far from the upload's own minute, however busy the machine.
        QVERIFY2(elapsed >= 10000 && elapsed < 30000, qPrintable(QString::number(elapsed)));
        QCOMPARE(
            fixture->entries().last().error.value_or(QString()),
            QStringLiteral("The link shortener did not answer within 10 seconds; the request was stopped."));
    }

    void noneSharesTheDownloadAddressWithoutAsking()
    {
        const auto fixture = fixtureFor(QStringLiteral("none"));
        const QString archive = fixture->writeFile(QStringLiteral("a_AbC.zip"), kArchiveBytes);

        const auto outcome = runToEnd(fixture->github().uploadFileAnonymous(archive));
        QVERIFY2(!outcome->failure, qPrintable(failureText(outcome->failure)));
        QVERIFY(outcome->value->link.startsWith(fixture->server().origin().toString() + "/raw/velmo-demo/"));
        QCOMPARE(testing::httpRequest("GET", QUrl(outcome->value->link)).body, kArchiveBytes);
        QVERIFY(fixture->server().requestsTo(StandInServer::Service::Shortener).isEmpty());
        QVERIFY(fixture->messages(LogLevel::Error).isEmpty());
        for (const QString &line : fixture->messages(LogLevel::Debug))
            QVERIFY2(!line.contains("::") && !line.startsWith("Request : "), qPrintable(line));
    }

    // ---------------------------------------------------------------------------------------
    // The classic protocol (the fixture's settings name only its address)

    void shortensAnyAddressAndLogsTheRequest_data()
    {
        QTest::addColumn<QString>("path");

        QTest::newRow("plain") << "/raw/o/r/main/F/a.zip";
        QTest::newRow("query and fragment") << "/raw/o/r/main/F/a.zip?x=1&y=2#part";
        QTest::newRow("encoded name") << "/raw/o/r/main/F/my%20report%20%231%3F%25.zip";
        QTest::newRow("plus and non-ASCII") << QStringLiteral(u"/raw/o/r/main/F/a+b=\u00e9\u6587.zip");
    }

    void shortensAnyAddressAndLogsTheRequest()
    {
        QFETCH(QString, path);
        ShareFixture fixture;
        const QString downloadUrl = fixture.server().origin().toString() + path;

        const auto outcome = runToEnd(fixture.shortener().getShortUrl(downloadUrl));
        QVERIFY2(!outcome->failure, qPrintable(failureText(outcome->failure)));
        QVERIFY(outcome->value->has_value());
        QVERIFY(outcome->value->value().startsWith(fixture.server().origin().toString() + "/s/"));

        const auto posts = fixture.server().requestsTo(StandInServer::Service::Shortener);
        QCOMPARE(posts.size(), 1);
        QCOMPARE(posts[0].method, QByteArray("POST"));
        QCOMPARE(posts[0].path, QByteArray("/shortener/v2/shorten"));
        QCOMPARE(posts[0].header("Content-Type"),
                 std::optional<QByteArray>("application/json; charset=utf-8"));
        QCOMPARE(posts[0].bodySize, 0);
        const QUrlQuery query(QString::fromUtf8(posts[0].query));
        QCOMPARE(query.queryItems().size(), 1);
        QCOMPARE(query.queryItemValue("url", QUrl::FullyDecoded), downloadUrl);

        const QString sent =
            QStringLiteral("shorten?url=") + QString::fromLatin1(QUrl::toPercentEncoding(downloadUrl));
        const QStringList lines = fixture.messages(LogLevel::Debug);
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QStringLiteral("POST:: 2024-03-03 14:05:09.250 : ") + sent);
        QVERIFY2(
            QRegularExpression(QStringLiteral("^Last request took : \\d+ ms\\.$")).match(lines[1]).hasMatch(),
            qPrintable(lines[1]));
        QCOMPARE(lines[2],
                 QStringLiteral("Request : ") + fixture.server().shortenerBaseUrl().toString() + sent);
        QVERIFY(fixture.messages(LogLevel::Error).isEmpty());
    }

    void givesNothingForAFailedOrRefusedRequest_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("replyLines");

        QTest::newRow("200 with a good body") << "status=200"
                                              << "200" << true;
        QTest::newRow("400") << "status=400"
                             << "The link shortener refused the request (400)" << false;
        QTest::newRow("500") << "status=500"
                             << "The link shortener refused the request (500)" << false;
        QTest::newRow("no answer")
            << "hang=1"
            << "The link shortener did not answer within 1500 ms; the request was stopped." << false;
        QTest::newRow("dropped") << "close=1"
                                 << "Could not reach the link shortener" << false;
    }

    void givesNothingForAFailedOrRefusedRequest()
    {
        QFETCH(QString, fault);
        QFETCH(QString, error);
        QFETCH(bool, replyLines);

        ShareFixture::Options options;
        options.shortenerTimeLimit = std::chrono::milliseconds(1500);
        ShareFixture fixture(options);
        fixture.server().setFault(StandInServer::Service::Shortener,
                                  *StandInFault::fromQuery(QUrlQuery(fault), nullptr));

        const auto outcome = runToEnd(fixture.shortener().getShortUrl("http://127.0.0.1:9/raw/a.zip"));
        QVERIFY2(!outcome->failure, qPrintable(failureText(outcome->failure)));
        QCOMPARE(*outcome->value, std::nullopt);

        QCOMPARE(fixture.messages(LogLevel::Error), QStringList{"Post Request Failed."});
        const DeveloperLogEntry &failure = fixture.entries().last();
        QVERIFY2(failure.error.value_or(QString()).startsWith(error),
                 qPrintable(failure.error.value_or("none")));
        QVERIFY(failure.stackTrace.has_value());
        const QStringList lines = fixture.messages(LogLevel::Debug);
        QCOMPARE(lines.size(), replyLines ? 3 : 1);
        QVERIFY(lines[0].startsWith("POST:: "));
    }

    void reportsAMistypedAddressOnEachRequest()
    {
        ShareFixture fixture;
        fixture.setSettingsText(fixture.settingsText().replace(fixture.server().shortenerBaseUrl().toString(),
                                                               QStringLiteral("shrtco.de/v2")));
        const auto outcome = runToEnd(fixture.shortener().getShortUrl("http://127.0.0.1:9/raw/a.zip"));
        QVERIFY(!outcome->failure);
        QCOMPARE(*outcome->value, std::nullopt);
        QCOMPARE(fixture.messages(LogLevel::Error), QStringList{"Post Request Failed."});
        QVERIFY(fixture.entries().last().error.value_or(QString()).contains("SHORTENER_BASE_URL"));
        QVERIFY(fixture.server().requests().isEmpty());
    }

    void failsOnAReplyOfTheWrongShape_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("fails");

        QTest::newRow("not JSON") << "malformed=not-json" << true;
        QTest::newRow("a list") << "malformed=json-list" << true;
        QTest::newRow("no result") << "malformed=no-result" << true;
        QTest::newRow("link not text") << "status=201&body={\"result\":{\"full_short_link\":5}}" << true;
        QTest::newRow("link null") << "status=201&body={\"result\":{\"full_short_link\":null}}" << false;
        QTest::newRow("no link") << "status=201&body={\"result\":{}}" << false;
    }

    void failsOnAReplyOfTheWrongShape()
    {
        QFETCH(QString, fault);
        QFETCH(bool, fails);

        ShareFixture fixture;
        fixture.server().setFault(StandInServer::Service::Shortener,
                                  *StandInFault::fromQuery(QUrlQuery(fault), nullptr));
        const auto outcome = runToEnd(fixture.shortener().getShortUrl("http://127.0.0.1:9/raw/a.zip"));
        QVERIFY(outcome->finished);
        if (fails) {
            QVERIFY(outcome->failure);
            try {
                std::rethrow_exception(outcome->failure);
            } catch (const ReplyError &error) {
                QCOMPARE(error.status(), 201);
            } catch (...) {
                QFAIL("not a ReplyError");
            }
        } else {
            QVERIFY(!outcome->failure);
            QCOMPARE(*outcome->value, std::nullopt);
        }
        QVERIFY(fixture.messages(LogLevel::Error).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestShortenerService)
#include "tst_shortener_service.moc"
