// SPDX-License-Identifier: MIT
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrlQuery>

#include "archive/zip_limits.h"
#include "platform/network_errors.h"
#include "services/contents_upload.h"
#include "support/file_names.h"
#include "support/share_fixture.h"
#include "support/test_http.h"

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

//! The requests of `method` that reached the API, oldest first.
QList<StandInServer::Request> requestsOf(StandInServer &server, const QByteArray &method)
{
    QList<StandInServer::Request> matching;
    for (const StandInServer::Request &request : server.requestsTo(StandInServer::Service::GitHub)) {
        if (request.method == method)
            matching << request;
    }
    return matching;
}

QMap<QByteArray, QByteArray> headersOf(const StandInServer::Request &request)
{
    QMap<QByteArray, QByteArray> headers;
    for (const auto &[name, value] : request.headers)
        headers.insert(name.toLower(), value);
    return headers;
}

QByteArray randomBytes(int size, std::uint32_t seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = char(seed >> 24);
    }
    return bytes;
}

StandInFault faultOf(const QString &query)
{
    QString problem;
    const std::optional<StandInFault> fault = StandInFault::fromQuery(QUrlQuery(query), &problem);
    if (!fault)
        qFatal("bad fault %s: %s", qPrintable(query), qPrintable(problem));
    return *fault;
}

} // namespace

Q_DECLARE_METATYPE(StandInRepository)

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
        const auto requests = fixture.server().requestsTo(StandInServer::Service::GitHub);
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.first().method, QByteArray("GET"));
        QCOMPARE(requests.first().path, QByteArray("/repos/velmo-demo/shared-files"));
        const StandInServer::Request &put = requests.last();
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
        };
        // Qt adds its transport headers, whose values depend on its version and the locale; nothing else.
        for (const QByteArray transport : {"connection", "accept-encoding", "accept-language"})
            QVERIFY(!headers.take(transport).isEmpty());
        QCOMPARE(headers, expected);

        QCOMPARE(fixture.server().storedFile("velmo-demo", "shared-files",
                                             folder + "/report_pdf_AbCdEfGhIjKlMnO.zip"),
                 std::optional<QByteArray>(kArchiveBytes));
        QVERIFY(outcome->value->link.startsWith(fixture.server().origin().toString() + "/s/"));
        QCOMPARE(outcome->value->storage, UploadedShare::Storage::Contents);
        QCOMPARE(outcome->value->path, folder + "/report_pdf_AbCdEfGhIjKlMnO.zip");
        QCOMPARE(outcome->value->blobSha, QString::fromLatin1(ContentsUpload::gitBlobSha(archive)));
        QCOMPARE(outcome->value->size, qint64(kArchiveBytes.size()));
    }

    void commitsWhereTheBaseAddressSays_data()
    {
        QTest::addColumn<QString>("basePath");
        QTest::addColumn<QByteArray>("putPath");

        const QByteArray contents = "/repos/velmo-demo/shared-files/contents/F/a_AbC.zip";
        QTest::newRow("the origin") << QString() << contents;
        QTest::newRow("a trailing slash") << "/" << contents;
        QTest::newRow("a path, as GitHub Enterprise's") << "/api/v3/"
                                                        << "/api/v3" + contents;
    }

    void commitsWhereTheBaseAddressSays()
    {
        QFETCH(QString, basePath);
        QFETCH(QByteArray, putPath);
        ShareFixture fixture;
        // The first definition of a key wins.
        fixture.setSettingsText("GITHUB_API_BASE_URL=" + fixture.server().origin().toString() + basePath +
                                "\n" + fixture.settingsText());
        const GithubApi api(fixture.settings());
        const QString archive = fixture.writeFile(QStringLiteral("a_AbC.zip"), kArchiveBytes);

        // The stand-in serves GitHub at its root only, so a path is refused: the address on the wire counts.
        (void)runToEnd(
            ContentsUpload::upload(&api, archive, QStringLiteral("F"), QStringLiteral("m"), nullptr));
        QList<QByteArray> puts;
        for (const StandInServer::Request &request : fixture.server().requests()) {
            if (request.method == "PUT")
                puts << request.path;
        }
        QCOMPARE(puts, QList<QByteArray>{putPath});
    }

    void landsAnyNameAtExactlyThatPath_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("repo");
        QTest::addColumn<QString>("archiveName");
        //! The file's name in the repository, when it is not the archive's.
        QTest::addColumn<QString>("storedName");

        QTest::newRow("hash and question mark") << "velmo-demo"
                                                << "shared-files"
                                                << "my report #1?_pdf_AbC.zip" << QString();
        QTest::newRow("percent") << "velmo-demo"
                                 << "shared-files"
                                 << "100%25_done%_AbC.zip" << QString();
        QTest::newRow("ampersand, equals, plus") << "velmo-demo"
                                                 << "shared-files"
                                                 << "a&b=c+d_AbC.zip" << QString();
        QTest::newRow("spaces") << "velmo-demo"
                                << "shared-files"
                                << "  two  spaces _AbC.zip" << QString();
        QTest::newRow("quotes") << "velmo-demo"
                                << "shared-files"
                                << "it's \"q\" _AbC.zip" << QString();
        // A path on GitHub holds neither: each becomes "_".
        QTest::newRow("back-slash and control characters") << "velmo-demo"
                                                           << "shared-files"
                                                           << "a \\ b\tc\x1b_AbC.zip"
                                                           << "a _ b_c__AbC.zip";
        QTest::newRow("non-ASCII") << "velmo-demo"
                                   << "shared-files"
                                   << QStringLiteral(u"\u00dcbung \u6587\u4ef6 \U0001F600_AbC.zip")
                                   << QString();
        QTest::newRow("odd owner and repository as GitHub names them") << "0-a-Z"
                                                                       << "..._x-Y.git"
                                                                       << "a_AbC.zip" << QString();
    }

    void landsAnyNameAtExactlyThatPath()
    {
        QFETCH(QString, owner);
        QFETCH(QString, repo);
        QFETCH(QString, archiveName);
        QFETCH(QString, storedName);
        if (testing::platformRefusesFileName(archiveName))
            QSKIP("This platform refuses the name: no archive of it is made here");

        ShareFixture::Options options;
        options.owner = owner;
        options.repo = repo;
        ShareFixture fixture(options);
        const QString archive = fixture.writeFile(archiveName, kArchiveBytes);

        const auto outcome = runToEnd(fixture.github().uploadFileAnonymous(archive));
        QVERIFY2(!outcome->failure, qPrintable(failureText(outcome->failure)));
        const QString path =
            firstFolder(fixture.options().seed) + u'/' + (storedName.isNull() ? archiveName : storedName);
        QCOMPARE(fixture.server().storedPaths().size(), 1);
        QCOMPARE(fixture.server().storedFile(owner, repo, path), std::optional<QByteArray>(kArchiveBytes));
        const QJsonObject body =
            QJsonDocument::fromJson(requestsOf(fixture.server(), "PUT").first().body).object();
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
        QTest::addRow("GITHUB_CONTENTS_MAX_MB not a number") << "GITHUB_CONTENTS_MAX_MB" << false;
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
        if (key == u"GITHUB_CONTENTS_MAX_MB")
            lines.prepend(key + QStringLiteral("=lots"));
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
        // Played on the upload itself; the repository has been read by then.
        const QString put = QStringLiteral("&request=PUT /repos");
        const qint64 reset = 1893456000;
        QTest::newRow("bad credentials")
            << QString() << "another-token" << 401 << "GitHub does not accept the token: check GITHUB_TOKEN.";
        QTest::newRow("400") << "status=400&message=Problems parsing JSON" + put << token << 400
                             << "GitHub refused the request (400): Problems parsing JSON";
        QTest::newRow("403 forbidden")
            << "status=403&message=Resource not accessible by personal access token" + put << token << 403
            << "The token cannot write to velmo-demo/shared-files: check GITHUB_TOKEN's access to it. GitHub "
               "says: Resource not accessible by personal access token";
        QTest::newRow("403 rate limit")
            << "status=403&header=X-RateLimit-Remaining: 0&header=X-RateLimit-Reset: " +
                   QString::number(reset) + put
            << token << 403
            << "GitHub's rate limit: try again after " +
                   QDateTime::fromSecsSinceEpoch(reset).toString("HH:mm") + ".";
        QTest::newRow("404") << "status=404&message=Not Found" + put << token << 404
                             << "Repository velmo-demo/shared-files not found: check GITHUB_USERNAME and "
                                "GITHUB_REPO_NAME, and that GITHUB_TOKEN can see it.";
        QTest::newRow("409") << "status=409&message=Conflict" + put << token << 409
                             << "GitHub says: Conflict";
        QTest::newRow("422 sha") << "status=422&message=Invalid request.\n\n\"sha\" wasn't supplied." + put
                                 << token << 422 << "GitHub says: Invalid request. \"sha\" wasn't supplied.";
        QTest::newRow("429 retry after")
            << "status=429&retry-after=30" + put << token << 429 << "GitHub's rate limit: try again in 30 s.";
        QTest::newRow("500 without body") << "status=500&body=" + put << token << 500
                                          << "GitHub is having trouble (500): try again in a while.";
        QTest::newRow("502 html") << "status=502&body=<html>Bad gateway</html>" + put << token << 502
                                  << "GitHub is having trouble (502): try again in a while.";
        QTest::newRow("not JSON") << "malformed=not-json" + put << token << 201
                                  << "GitHub's reply to the upload could not be read (201): it is not JSON";
        QTest::newRow("a list")
            << "malformed=json-list" + put << token << 201
            << "GitHub's reply to the upload could not be read (201): it is not a JSON object";
        QTest::newRow("content not an object")
            << "malformed=content-wrong-type" + put << token << 201
            << "GitHub's reply to the upload could not be read (201): it names no created file";
        QTest::newRow("no download_url")
            << "malformed=missing-download-url" + put << token << 201
            << "GitHub's reply to the upload could not be read (201): the file has no download address";
        QTest::newRow("download_url not text")
            << "status=201&body={\"content\":{\"download_url\":7}}" + put << token << 201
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
            fixture.server().setFault(StandInServer::Service::GitHub, faultOf(fault));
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

    // What the history keeps of a reply is where a delete goes later and what the person opens:
    // a reply that names another file, or a download address that is no link, fails the share.
    void keepsNoReplyThatNamesAnotherFileOrNoLink_data()
    {
        QTest::addColumn<bool>("asset");
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<QString>("message");

        const QString uploaded = firstFolder(ShareFixture::Options().seed) + QStringLiteral("/a_AbC.zip");
        const QString another =
            QStringLiteral("GitHub's reply to the upload could not be read (201): it names another file than "
                           "the one uploaded");
        const QString noLink = QStringLiteral("GitHub's reply to the upload could not be read (201): its "
                                              "download address is not a web address");
        const QString noId =
            QStringLiteral("GitHub's reply about the upload could not be read (201): the asset has no id");
        const auto file = [](const char *name, const QString &path, const QString &link,
                             const QString &message) {
            QTest::newRow(name) << false
                                << QJsonObject{{"content", QJsonObject{{"path", path},
                                                                       {"sha", "abc"},
                                                                       {"download_url", link}}}}
                                << message;
        };
        const auto asset = [](const char *name, const QJsonValue &id, const QString &link,
                              const QString &message) {
            QTest::newRow(name) << true
                                << QJsonObject{{"id", id},
                                               {"name", "a_AbC_x.zip"},
                                               {"state", "uploaded"},
                                               {"browser_download_url", link}}
                                << message;
        };
        const QString good = QStringLiteral("https://h.example/a_AbC.zip");
        file("a path that climbs out", "../../../../user/keys/2", good, another);
        file("another folder", "Other/a_AbC.zip", good, another);
        file("a script", uploaded, "javascript:alert(1)", noLink);
        file("a page in the address", uploaded, "data:text/html,<script>alert(1)</script>", noLink);
        file("a local file", uploaded, "file:///etc/passwd", noLink);
        file("no host", uploaded, "https:/a_AbC.zip", noLink);
        file("a user name before the host", uploaded, "https://github.com@evil.example/a.zip", noLink);
        file("an escape", uploaded, "https://h.example/a\x1b[2J.zip", noLink);
        file("a NUL", uploaded, QStringLiteral(u"https://h.example/a\u0000.zip"), noLink);
        file("a line break", uploaded, "https://h.example/a\r\nX-Injected: 1", noLink);
        file("a right-to-left override", uploaded, QStringLiteral(u"https://h.example/\u202Epiz.exe"),
             noLink);
        file("a bidirectional isolate", uploaded, QStringLiteral(u"https://h.example/\u2067a.zip"), noLink);
        file("longer than 2,000 characters", uploaded, "https://h.example/" + QString(1983, u'a'), noLink);
        asset("an asset without an id", 0, good, noId);
        asset("an asset whose id is no number", "12/../../x", good, noId);
        asset("an asset whose address is a script", 12, "javascript:alert(1)", noLink);
    }

    void keepsNoReplyThatNamesAnotherFileOrNoLink()
    {
        QFETCH(bool, asset);
        QFETCH(QJsonObject, reply);
        QFETCH(QString, message);

        ShareFixture fixture;
        if (asset)
            fixture.setSettingsText("GITHUB_CONTENTS_MAX_MB=0\n" + fixture.settingsText());
        StandInFault fault;
        fault.status = 201;
        fault.body = QJsonDocument(reply).toJson(QJsonDocument::Compact);
        fault.requestFilter = asset ? "POST /repos/velmo-demo/shared-files/releases/" : "PUT ";
        fixture.server().setFault(asset ? StandInServer::Service::Uploads : StandInServer::Service::GitHub,
                                  fault);
        const QString archive = fixture.writeFile(QStringLiteral("a_AbC.zip"), kArchiveBytes);

        const auto outcome = runToEnd(fixture.github().uploadFileAnonymous(archive));
        QCOMPARE(failureText(outcome->failure), message);
        QVERIFY(fixture.server().requestsTo(StandInServer::Service::Shortener).isEmpty());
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
        QCOMPARE(outcome->value->link, downloadUrl);
        QCOMPARE(outcome->value->downloadUrl, downloadUrl);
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
            faultOf("request=PUT /repos&redirect=" + QUrl::toPercentEncoding(elsewhere.origin().toString())));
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
        fixture.server().setFault(StandInServer::Service::GitHub,
                                  faultOf("times=1&request=PUT /repos&redirect=" +
                                          QUrl::toPercentEncoding(fixture.server().origin().toString())));
        const QString archive = fixture.writeFile(QStringLiteral("a_AbC.zip"), kArchiveBytes);

        const auto outcome = runToEnd(fixture.github().uploadFileAnonymous(archive));
        QVERIFY2(!outcome->failure, qPrintable(failureText(outcome->failure)));
        const auto puts = requestsOf(fixture.server(), "PUT");
        QCOMPARE(puts.size(), 2);
        QCOMPARE(puts.last().body, puts.first().body);
        QCOMPARE(fixture.server().storedFile("velmo-demo", "shared-files",
                                             firstFolder(fixture.options().seed) + "/a_AbC.zip"),
                 std::optional<QByteArray>(kArchiveBytes));
    }

    void failsReadablyWhenTheConnectionDoes_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");

        QTest::newRow("no answer") << "hang=1&request=PUT /repos"
                                   << "GitHub did not answer for 1500 ms: check the network and try again.";
        QTest::newRow("dropped mid-upload")
            << "close=1&request=PUT /repos"
            << "The connection to GitHub dropped: check the network and try again.";
    }

    void failsReadablyWhenTheConnectionDoes()
    {
        QFETCH(QString, fault);
        QFETCH(QString, message);

        ShareFixture::Options options;
        options.transferTimeout = std::chrono::milliseconds(1500);
        ShareFixture fixture(options);
        fixture.server().setFault(StandInServer::Service::GitHub, faultOf(fault));
        // Large enough that the connection drops while the body is still on its way.
        QByteArray bytes(3 << 20, 'v');
        const QString archive = fixture.writeFile(QStringLiteral("a_AbC.zip"), bytes);

        const auto outcome = runToEnd(fixture.github().uploadFileAnonymous(archive));
        QVERIFY(outcome->failure);
        try {
            std::rethrow_exception(outcome->failure);
        } catch (const NetworkError &error) {
            QCOMPARE(error.message(), message);
            QVERIFY(!error.message().contains(fixture.options().token));
        } catch (...) {
            QFAIL(qPrintable("not a NetworkError: " + failureText(outcome->failure)));
        }
        QVERIFY(fixture.server().storedPaths().isEmpty());
        QVERIFY(!fixture.logged(fixture.options().token));
    }

    // Never silent, so the inactivity limit never ends it: only the limit on the whole answer does.
    void givesUpAnAnswerTrickledPastItsLimit()
    {
        ShareFixture fixture;
        fixture.server().setFault(StandInServer::Service::GitHub, faultOf("trickle=100&request=PUT /repos"));
        fixture.github().setAnswerLimit(std::chrono::milliseconds(1500));
        const QString archive = fixture.writeFile(QStringLiteral("a_AbC.zip"), kArchiveBytes);

        const auto outcome = runToEnd(fixture.github().uploadFileAnonymous(archive), 20000);
        QVERIFY(outcome->finished);
        try {
            std::rethrow_exception(outcome->failure);
        } catch (const NetworkError &error) {
            QCOMPARE(error.message(),
                     QStringLiteral(
                         "GitHub took longer than 1500 ms to answer: check the network and try again."));
        } catch (...) {
            QFAIL(qPrintable("not a NetworkError: " + failureText(outcome->failure)));
        }
        QVERIFY(fixture.server().requestsTo(StandInServer::Service::Shortener).isEmpty());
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

    void putsEachArchiveWhereItsSizeBelongs_data()
    {
        QTest::addColumn<QString>("maxMb");
        QTest::addColumn<int>("archiveBytes");
        QTest::addColumn<qint64>("assetLimit");
        QTest::addColumn<StandInRepository>("repository");
        QTest::addColumn<bool>("uploadsElsewhere");
        QTest::addColumn<QString>("outcome");

        const StandInRepository usual;
        const qint64 limit = GithubErrors::assetLimit;
        const int mib = 1024 * 1024;
        QTest::newRow("under the threshold") << "1" << mib << limit << usual << false << "contents";
        QTest::newRow("over the threshold") << "1" << mib + 1 << limit << usual << false << "asset";
        QTest::newRow("default threshold, under") << "" << 3 * mib << limit << usual << false << "contents";
        QTest::newRow("threshold 0") << "0" << 40 << limit << usual << false << "asset";
        QTest::newRow("over the asset limit")
            << "0" << 3000 << qint64(2048) << usual << false
            << "Too large for GitHub: 2.9 KiB (limit 2 KiB per release asset).";
        QTest::newRow("an empty repository")
            << "0" << 40 << limit << StandInRepository{false, true, true} << false
            << "velmo-demo/shared-files has no commit yet, so it cannot hold the release for large files: "
               "commit any file to it first.";
        QTest::newRow("an upload address on another host")
            << "0" << 40 << limit << usual << true
            << "GitHub gave an upload address on another host (localhost): nothing was sent, so the token "
               "stayed with GitHub.";
    }

    void putsEachArchiveWhereItsSizeBelongs()
    {
        QFETCH(QString, maxMb);
        QFETCH(int, archiveBytes);
        QFETCH(qint64, assetLimit);
        QFETCH(StandInRepository, repository);
        QFETCH(bool, uploadsElsewhere);
        QFETCH(QString, outcome);

        ShareFixture fixture;
        StandInServer &server = fixture.server();
        server.addRepository("velmo-demo", "shared-files", repository);
        if (!maxMb.isEmpty())
            fixture.setSettingsText("GITHUB_CONTENTS_MAX_MB=" + maxMb + u'\n' + fixture.settingsText());
        StandInServer elsewhere;
        elsewhere.setToken(fixture.options().token);
        QVERIFY(elsewhere.start());
        if (uploadsElsewhere) {
            QUrl foreign = elsewhere.uploadsOrigin();
            foreign.setHost(QStringLiteral("localhost"));
            server.setFault(StandInServer::Service::GitHub,
                            faultOf("upload-origin=" + QUrl::toPercentEncoding(foreign.toString())));
        }
        fixture.github().setAssetLimit(assetLimit);
        const QByteArray bytes = randomBytes(archiveBytes, 99);
        const QString archive = fixture.writeFile(QStringLiteral("big_bin_AbCdEfGhIjKlMnO.zip"), bytes);

        const auto first = runToEnd(fixture.github().uploadFileAnonymous(archive));
        if (outcome != u"contents" && outcome != u"asset") {
            QCOMPARE(failureText(first->failure), outcome);
            QVERIFY(server.storedAssets().isEmpty());
            QVERIFY(server.storedPaths().isEmpty());
            QVERIFY(elsewhere.requests().isEmpty());
            // Refused for its size before anything is sent.
            if (assetLimit != GithubErrors::assetLimit)
                QVERIFY(server.requests().isEmpty());
            return;
        }
        QVERIFY2(!first->failure, qPrintable(failureText(first->failure)));
        const UploadedShare &share = *first->value;
        const QString folder = firstFolder(fixture.options().seed);
        if (outcome == u"contents") {
            QCOMPARE(share.storage, UploadedShare::Storage::Contents);
            QCOMPARE(server.storedFile("velmo-demo", "shared-files", folder + "/big_bin_AbCdEfGhIjKlMnO.zip"),
                     std::optional<QByteArray>(bytes));
            QVERIFY(server.releases().isEmpty());
            QVERIFY(server.requestsTo(StandInServer::Service::Uploads).isEmpty());
            return;
        }

        // A release asset: the release made on first use, the archive's bytes as they are.
        const QString assetName = "big_bin_AbCdEfGhIjKlMnO_" + folder + ".zip";
        QCOMPARE(share.storage, UploadedShare::Storage::ReleaseAsset);
        QCOMPARE(share.assetName, assetName);
        QVERIFY(share.assetId > 0 && share.releaseId > 0);
        QVERIFY2(share.downloadUrl.endsWith("/velmo-demo/shared-files/releases/download/velmo-shares/" +
                                            assetName),
                 qPrintable(share.downloadUrl));
        QVERIFY(share.link.startsWith(server.origin().toString() + "/s/"));
        QCOMPARE(server.storedAsset("velmo-demo", "shared-files", assetName),
                 std::optional<QByteArray>(bytes));
        QVERIFY(server.storedPaths().isEmpty());
        QCOMPARE(server.releases(), QStringList{"velmo-demo/shared-files/velmo-shares"});

        const QJsonObject release = QJsonDocument::fromJson(requestsOf(server, "POST").first().body).object();
        QCOMPARE(release.value("tag_name").toString(), QStringLiteral("velmo-shares"));
        QCOMPARE(release.value("draft").toBool(true), false);
        QCOMPARE(release.value("prerelease").toBool(true), false);
        QVERIFY(!release.value("body").toString().isEmpty());

        const auto uploads = server.requestsTo(StandInServer::Service::Uploads);
        QCOMPARE(uploads.size(), 1);
        QCOMPARE(uploads.first().query, "name=" + assetName.toLatin1());
        QCOMPARE(uploads.first().body, bytes);
        const auto headers = headersOf(uploads.first());
        QCOMPARE(headers.value("content-type"), QByteArray("application/zip"));
        QCOMPARE(headers.value("content-length"), QByteArray::number(bytes.size()));
        QCOMPARE(headers.value("authorization"), "token " + fixture.options().token.toUtf8());
        QCOMPARE(headers.value("accept"), QByteArray("application/vnd.github+json"));
        QCOMPARE(headers.value("x-github-api-version"), QByteArray("2022-11-28"));

        // The second share goes into the same release.
        const QString second =
            fixture.writeFile(QStringLiteral("next_bin_AbCdEfGhIjKlMnO.zip"), bytes + "more");
        const auto again = runToEnd(fixture.github().uploadFileAnonymous(second));
        QVERIFY2(!again->failure, qPrintable(failureText(again->failure)));
        QCOMPARE(again->value->releaseId, share.releaseId);
        QCOMPARE(server.releases().size(), 1);
        QCOMPARE(server.storedAssets().size(), 2);
        QCOMPARE(requestsOf(server, "POST").size(), 1);
    }

    void asksGitHubAboutTheRepositoryOnceAndRefusesOneItCannotWriteTo()
    {
        ShareFixture fixture;
        const QString archive = fixture.writeFile(QStringLiteral("a_AbC.zip"), kArchiveBytes);
        QVERIFY(!runToEnd(fixture.github().uploadFileAnonymous(archive))->failure);
        QVERIFY(!runToEnd(fixture.github().uploadFileAnonymous(archive))->failure);
        QCOMPARE(requestsOf(fixture.server(), "GET").size(), 1);
        QCOMPARE(requestsOf(fixture.server(), "PUT").size(), 2);

        ShareFixture readOnly;
        readOnly.server().addRepository("velmo-demo", "shared-files", StandInRepository{false, false, false});
        const auto refused =
            runToEnd(readOnly.github().uploadFileAnonymous(readOnly.writeFile("a_AbC.zip", kArchiveBytes)));
        QCOMPARE(
            failureText(refused->failure),
            QStringLiteral(
                "The token cannot write to velmo-demo/shared-files: check GITHUB_TOKEN's access to it."));
        QCOMPARE(readOnly.server().requests().size(), 1);
    }

    void sharesAPrivateRepositorysLinkWithoutTheShortener_data()
    {
        QTest::addColumn<QString>("maxMb");
        QTest::newRow("contents") << "25";
        QTest::newRow("release asset") << "0";
    }

    void sharesAPrivateRepositorysLinkWithoutTheShortener()
    {
        QFETCH(QString, maxMb);

        ShareFixture fixture;
        fixture.server().addRepository("velmo-demo", "shared-files", StandInRepository{true, true, false});
        fixture.setSettingsText("GITHUB_CONTENTS_MAX_MB=" + maxMb + u'\n' + fixture.settingsText());
        const QString archive = fixture.writeFile(QStringLiteral("a_AbC.zip"), kArchiveBytes);

        const auto outcome = runToEnd(fixture.github().uploadFileAnonymous(archive));
        QVERIFY2(!outcome->failure, qPrintable(failureText(outcome->failure)));
        QVERIFY(outcome->value->privateRepository);
        QCOMPARE(outcome->value->link, outcome->value->downloadUrl);
        QVERIFY(fixture.server().requestsTo(StandInServer::Service::Shortener).isEmpty());
        QVERIFY(fixture.github().repository() && fixture.github().repository()->isPrivate);
        if (maxMb != u"0") {
            // The address carries a download token of its own, which no log line may show.
            const QString token =
                QUrlQuery(QUrl(outcome->value->downloadUrl).query()).queryItemValue("token");
            QVERIFY(!token.isEmpty());
            logger().debug(QStringLiteral("would name ") + outcome->value->downloadUrl);
            QVERIFY(fixture.logged(QStringLiteral("would name ")));
            QVERIFY(!fixture.logged(token));
        }
    }

    void findsTheFileWhenTheAnswerToItsCommitIsLost()
    {
        ShareFixture fixture;
        fixture.server().setFault(StandInServer::Service::GitHub,
                                  faultOf("drop-reply=1&times=1&request=PUT /repos"));
        const QString archive = fixture.writeFile(QStringLiteral("a_AbC.zip"), kArchiveBytes);

        const auto outcome = runToEnd(fixture.github().uploadFileAnonymous(archive));
        QVERIFY2(!outcome->failure, qPrintable(failureText(outcome->failure)));
        const QString path = firstFolder(fixture.options().seed) + "/a_AbC.zip";
        QCOMPARE(fixture.server().storedPaths().size(), 1);
        QCOMPARE(outcome->value->path, path);
        QCOMPARE(outcome->value->blobSha, QString::fromLatin1(ContentsUpload::gitBlobSha(archive)));
        QVERIFY(outcome->value->link.startsWith(fixture.server().origin().toString() + "/s/"));
        QCOMPARE(fixture.server().droppedConnections(), 1);
        // The network layer sent the PUT again by itself, and met the file it had just made.
        QCOMPARE(requestsOf(fixture.server(), "PUT").size(), 2);
        // Read back by its path once the answer was lost.
        QCOMPARE(requestsOf(fixture.server(), "GET").last().path,
                 "/repos/velmo-demo/shared-files/contents/" + path.toLatin1());
    }

    void doesNotTakeAnotherFileAtItsPathForItsOwn()
    {
        ShareFixture fixture;
        const QString path = firstFolder(fixture.options().seed) + "/a_AbC.zip";
        const auto before = testing::httpRequest(
            "PUT",
            fixture.server().githubApiBaseUrl().resolved(
                QUrl("/repos/velmo-demo/shared-files/contents/" + path)),
            "{\"message\":\"m\",\"content\":\"" + QByteArray("other bytes").toBase64() + "\"}",
            {{"User-Agent", "t"}, {"Authorization", "token " + fixture.options().token.toUtf8()}});
        QCOMPARE(before.status, 201);
        const QString archive = fixture.writeFile(QStringLiteral("a_AbC.zip"), kArchiveBytes);

        const auto outcome = runToEnd(fixture.github().uploadFileAnonymous(archive));
        QCOMPARE(failureText(outcome->failure),
                 QStringLiteral("GitHub says: Invalid request. \"sha\" wasn't supplied."));
        QCOMPARE(fixture.server().storedFile("velmo-demo", "shared-files", path),
                 std::optional<QByteArray>("other bytes"));
    }

    void findsTheAssetWhenTheAnswerToItsUploadIsLost()
    {
        ShareFixture fixture;
        fixture.setSettingsText("GITHUB_CONTENTS_MAX_MB=0\n" + fixture.settingsText());
        fixture.server().setFault(StandInServer::Service::Uploads, faultOf("drop-reply=1&times=1"));
        const QString archive = fixture.writeFile(QStringLiteral("a_AbC.zip"), kArchiveBytes);

        const auto outcome = runToEnd(fixture.github().uploadFileAnonymous(archive));
        QVERIFY2(!outcome->failure, qPrintable(failureText(outcome->failure)));
        QCOMPARE(fixture.server().storedAssets().size(), 1);
        QVERIFY(fixture.server().storedAssets().first().endsWith(u'/' + outcome->value->assetName));
        // Sent again by the network layer, the upload was refused as a duplicate name.
        QCOMPARE(fixture.server().requestsTo(StandInServer::Service::Uploads).size(), 2);
        QCOMPARE(fixture.server().droppedConnections(), 1);
    }
};

QTEST_GUILESS_MAIN(TestGithubService)
#include "tst_github_service.moc"
