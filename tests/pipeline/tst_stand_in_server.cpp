// SPDX-License-Identifier: MIT
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTest>
#include <QUrlQuery>

#include "stand_in_server.h"
#include "support/test_http.h"

using testing::httpRequest;
using testing::HttpResult;

namespace {

const QByteArray kToken = "ghp_standInTestToken";
using Headers = QList<QPair<QByteArray, QByteArray>>;

QJsonObject jsonOf(const HttpResult &result)
{
    return QJsonDocument::fromJson(result.body).object();
}

QByteArray putBody(const QByteArray &content, const QByteArray &extra = {})
{
    return "{\"message\":\"m\",\"content\":\"" + content.toBase64() + "\"" + extra + "}";
}

} // namespace

//! The stand-in as the tests, the demo and the benchmarks rely on it: GitHub's contents API and the
//! shortener as Velmo uses them, and every fault switch.
class TestStandInServer final : public QObject
{
    Q_OBJECT

private:
    StandInServer *m_server = nullptr;

    QUrl contentsUrl(const QByteArray &encodedPath, const QByteArray &repo = "velmo-demo/shared-files") const
    {
        return QUrl::fromEncoded(
            m_server->origin().toEncoded() + "/repos/" + repo + "/contents/" + encodedPath, QUrl::StrictMode);
    }

    HttpResult put(const QByteArray &encodedPath, const QByteArray &body,
                   QList<QPair<QByteArray, QByteArray>> headers = {{"User-Agent", "Velmo-test"},
                                                                   {"Authorization", "token " + kToken}})
    {
        return httpRequest("PUT", contentsUrl(encodedPath), body, headers);
    }

    //! A request to the API on the stand-in's own origin, as Velmo sends it.
    HttpResult api(const QByteArray &method, const QByteArray &path, const QByteArray &body = {})
    {
        return httpRequest(method, QUrl::fromEncoded(m_server->origin().toEncoded() + path, QUrl::StrictMode),
                           body, {{"User-Agent", "Velmo-test"}, {"Authorization", "token " + kToken}});
    }

    HttpResult createRelease(const QByteArray &repo = "velmo-demo/shared-files")
    {
        return api("POST", "/repos/" + repo + "/releases", "{\"tag_name\":\"velmo-shares\",\"draft\":false}");
    }

    //! Uploads `body` as the asset `encodedName` of release `id` to the uploads origin.
    HttpResult uploadAsset(qint64 id, const QByteArray &encodedName, const QByteArray &body,
                           const QByteArray &contentType = "application/zip")
    {
        Headers headers{{"User-Agent", "Velmo-test"}, {"Authorization", "token " + kToken}};
        if (!contentType.isEmpty())
            headers.append({"Content-Type", contentType});
        return httpRequest("POST",
                           QUrl::fromEncoded(m_server->uploadsOrigin().toEncoded() +
                                                 "/repos/velmo-demo/shared-files/releases/" +
                                                 QByteArray::number(id) + "/assets?name=" + encodedName,
                                             QUrl::StrictMode),
                           body, headers);
    }

    //! Sends `request` by hand and gives what came back before the connection closed (or 5 s).
    QByteArray rawExchange(quint16 port, const QByteArray &request)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected())
            return "<no connection>";
        socket.write(request);
        QByteArray answer;
        // The server shares this thread: wait by turning the event loop, never by blocking it.
        for (int i = 0;
             i < 500 && socket.state() == QAbstractSocket::ConnectedState && !answer.contains("\r\n\r\n");
             ++i) {
            QTest::qWait(10);
            answer += socket.readAll();
        }
        return answer + socket.readAll();
    }

    HttpResult shorten(const QString &url)
    {
        return httpRequest("POST", QUrl::fromEncoded(m_server->shortenerBaseUrl().toEncoded() +
                                                     "shorten?url=" + QUrl::toPercentEncoding(url)));
    }

private slots:
    void init()
    {
        m_server = new StandInServer;
        m_server->setToken(QString::fromLatin1(kToken));
        QVERIFY(m_server->start());
        QVERIFY(m_server->port() != 0);
    }

    void cleanup()
    {
        delete m_server;
        m_server = nullptr;
    }

    void storesUnderTheDecodedPathAndServesItBack()
    {
        const QByteArray bytes("PK\x03\x04 binary\x00\xff", 13);
        const HttpResult created = put("Fold3r/my%20report%20%231%3F%25%26%C3%A9.zip", putBody(bytes));
        QCOMPARE(created.status, 201);
        const QJsonObject content = jsonOf(created).value("content").toObject();
        QCOMPARE(content.value("name").toString(), QStringLiteral("my report #1?%&é.zip"));
        QCOMPARE(content.value("path").toString(), QStringLiteral("Fold3r/my report #1?%&é.zip"));
        QCOMPARE(content.value("type").toString(), QStringLiteral("file"));
        QCOMPARE(content.value("size").toInt(), bytes.size());
        for (const char *member : {"sha", "url", "html_url", "git_url", "download_url"})
            QVERIFY2(content.value(member).isString(), member);
        QVERIFY(content.value("_links").isObject());
        QVERIFY(jsonOf(created).value("commit").isObject());
        QCOMPARE(
            m_server->storedFile("velmo-demo", "shared-files", QStringLiteral("Fold3r/my report #1?%&é.zip")),
            std::optional<QByteArray>(bytes));

        const QUrl downloadUrl(content.value("download_url").toString());
        QCOMPARE(downloadUrl.host(), QStringLiteral("127.0.0.1"));
        QCOMPARE(downloadUrl.port(), int(m_server->port()));
        const HttpResult download = httpRequest("GET", downloadUrl);
        QCOMPARE(download.status, 200);
        QCOMPARE(download.body, bytes);
    }

    void refusesLikeGitHub_data()
    {
        QTest::addColumn<Headers>("headers");
        QTest::addColumn<QByteArray>("repo");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");

        const Headers good{{"User-Agent", "Velmo-test"}, {"Authorization", "token " + kToken}};
        const QByteArray body = putBody("x");
        QTest::newRow("wrong token") << Headers{{"User-Agent", "t"}, {"Authorization", "token nope"}}
                                     << QByteArray("velmo-demo/shared-files") << body << 401
                                     << "Bad credentials";
        QTest::newRow("unknown scheme")
            << Headers{{"User-Agent", "t"}, {"Authorization", "Basic " + kToken}}
            << QByteArray("velmo-demo/shared-files") << body << 401 << "Bad credentials";
        QTest::newRow("unknown repository")
            << good << QByteArray("velmo-demo/elsewhere") << body << 404 << "Not Found";
        QTest::newRow("not JSON") << good << QByteArray("velmo-demo/shared-files")
                                  << QByteArray("{\"message\":") << 400 << "Problems parsing JSON";
        QTest::newRow("content not Base64") << good << QByteArray("velmo-demo/shared-files")
                                            << QByteArray("{\"message\":\"m\",\"content\":\"*not base64*\"}")
                                            << 422 << "content is not valid Base64";
    }

    void refusesLikeGitHub()
    {
        QFETCH(Headers, headers);
        QFETCH(QByteArray, repo);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, message);

        const HttpResult result = httpRequest("PUT", contentsUrl("f/a.zip", repo), body, headers);
        QCOMPARE(result.status, status);
        if (!message.isEmpty())
            QCOMPARE(jsonOf(result).value("message").toString(), message);
        QVERIFY(m_server->storedPaths().isEmpty());
    }

    void acceptsBothAuthorisationSchemesAndAsksForShaOnAnExistingPath()
    {
        QCOMPARE(put("f/a.zip", putBody("one"), {{"User-Agent", "t"}, {"Authorization", "Bearer " + kToken}})
                     .status,
                 201);
        const HttpResult again = put("f/a.zip", putBody("two"));
        QCOMPARE(again.status, 422);
        QCOMPARE(jsonOf(again).value("message").toString(),
                 QStringLiteral("Invalid request.\n\n\"sha\" wasn't supplied."));
        QCOMPARE(m_server->storedFile("velmo-demo", "shared-files", "f/a.zip"),
                 std::optional<QByteArray>("one"));
    }

    void readsRepositoriesAsTheTokenSeesThem_data()
    {
        QTest::addColumn<bool>("isPrivate");
        QTest::addColumn<bool>("canPush");
        QTest::newRow("public") << false << true;
        QTest::newRow("private") << true << true;
        QTest::newRow("read-only") << false << false;
    }

    void readsRepositoriesAsTheTokenSeesThem()
    {
        QFETCH(bool, isPrivate);
        QFETCH(bool, canPush);
        m_server->addRepository("Velmo-Demo", "shared-files", StandInRepository{isPrivate, canPush, false});

        const HttpResult read = api("GET", "/repos/velmo-demo/Shared-Files");
        QCOMPARE(read.status, 200);
        const QJsonObject repository = jsonOf(read);
        QCOMPARE(repository.value("full_name").toString(), QStringLiteral("Velmo-Demo/shared-files"));
        QCOMPARE(repository.value("private").toBool(), isPrivate);
        QCOMPARE(repository.value("permissions").toObject().value("push").toBool(), canPush);
        QCOMPARE(repository.value("permissions").toObject().value("pull").toBool(), true);
        QCOMPARE(api("GET", "/repos/velmo-demo/elsewhere").status, 404);
        QCOMPARE(put("f/a.zip", putBody("x")).status, canPush ? 201 : 403);
    }

    void tellsWhoTheTokenBelongsTo()
    {
        m_server->setLogin(QStringLiteral("octo-kat"));
        const HttpResult user = api("GET", "/user");
        QCOMPARE(user.status, 200);
        QCOMPARE(jsonOf(user).value("login").toString(), QStringLiteral("octo-kat"));
        const HttpResult stranger =
            httpRequest("GET", QUrl(m_server->origin().toString() + QStringLiteral("/user")), {},
                        {{"User-Agent", "Velmo-test"}, {"Authorization", "token not-the-token"}});
        QCOMPARE(stranger.status, 401);
        QCOMPARE(jsonOf(stranger).value("message").toString(), QStringLiteral("Bad credentials"));
    }

    void keepsReleasesAndTheirAssets()
    {
        QCOMPARE(api("GET", "/repos/velmo-demo/shared-files/releases/tags/velmo-shares").status, 404);
        const HttpResult created = createRelease();
        QCOMPARE(created.status, 201);
        const qint64 id = jsonOf(created).value("id").toInteger();
        QCOMPARE(
            jsonOf(created).value("upload_url").toString(),
            m_server->uploadsOrigin().toString() +
                QStringLiteral("/repos/velmo-demo/shared-files/releases/%1/assets{?name,label}").arg(id));
        QCOMPARE(jsonOf(created).value("draft").toBool(true), false);

        const HttpResult again = createRelease();
        QCOMPARE(again.status, 422);
        QCOMPARE(jsonOf(again).value("errors").toArray().first().toObject().value("code").toString(),
                 QStringLiteral("already_exists"));
        const HttpResult found = api("GET", "/repos/velmo-demo/shared-files/releases/tags/velmo-shares");
        QCOMPARE(found.status, 200);
        QCOMPARE(jsonOf(found).value("id").toInteger(), id);

        // GitHub renames what it does not take in a name.
        const QByteArray bytes("PK\x05\x06 an asset \x00\xff", 16);
        const HttpResult uploaded = uploadAsset(id, "my%20file%20%C3%A9.zip", bytes);
        QCOMPARE(uploaded.status, 201);
        const QJsonObject asset = jsonOf(uploaded);
        QCOMPARE(asset.value("name").toString(), QStringLiteral("my.file...zip"));
        QCOMPARE(asset.value("size").toInteger(), bytes.size());
        QCOMPARE(asset.value("state").toString(), QStringLiteral("uploaded"));
        QCOMPARE(m_server->storedAsset("velmo-demo", "shared-files", "my.file...zip"),
                 std::optional<QByteArray>(bytes));
        QCOMPARE(m_server->storedAssets(), QStringList{"velmo-demo/shared-files/velmo-shares/my.file...zip"});
        QCOMPARE(m_server->releases(), QStringList{"velmo-demo/shared-files/velmo-shares"});
        QCOMPARE(m_server->requestsTo(StandInServer::Service::Uploads).size(), 1);
        QCOMPARE(jsonOf(api("GET", "/repos/velmo-demo/shared-files/releases/tags/velmo-shares"))
                     .value("assets")
                     .toArray()
                     .size(),
                 1);

        const HttpResult download = httpRequest("GET", QUrl(asset.value("browser_download_url").toString()));
        QCOMPARE(download.status, 200);
        QCOMPARE(download.body, bytes);

        const HttpResult duplicate = uploadAsset(id, "my%20file%20%C3%A9.zip", "other");
        QCOMPARE(duplicate.status, 422);
        QCOMPARE(jsonOf(duplicate).value("errors").toArray().first().toObject().value("code").toString(),
                 QStringLiteral("already_exists"));
    }

    void refusesReleasesAndAssetsWhereGitHubDoes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("words");

        QTest::newRow("release in an empty repository") << "empty" << 422 << "Repository is empty.";
        QTest::newRow("release without push") << "read-only" << 403 << "Resource not accessible";
        QTest::newRow("asset over the limit") << "large" << 422 << "too large";
        QTest::newRow("asset without a content type") << "no-type" << 422 << "Content-Type";
        QTest::newRow("asset for no release") << "no-release" << 404 << "Not Found";
        QTest::newRow("asset with a wrong token") << "token" << 401 << "Bad credentials";
    }

    void refusesReleasesAndAssetsWhereGitHubDoes()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(QString, words);

        if (kind == u"empty" || kind == u"read-only") {
            m_server->addRepository("velmo-demo", "shared-files",
                                    StandInRepository{false, kind != u"read-only", kind == u"empty"});
            const HttpResult refused = createRelease();
            QCOMPARE(refused.status, status);
            QVERIFY2(jsonOf(refused).value("message").toString().contains(words), refused.body.constData());
            QVERIFY(m_server->releases().isEmpty());
            if (kind == u"empty") {
                // The first commit makes room for releases.
                QCOMPARE(put("f/a.zip", putBody("x")).status, 201);
                QCOMPARE(createRelease().status, 201);
            }
            return;
        }
        const qint64 id = jsonOf(createRelease()).value("id").toInteger();
        m_server->setAssetLimit(8);
        if (kind == u"token")
            m_server->setToken("another-token");
        const HttpResult refused =
            uploadAsset(kind == u"no-release" ? id + 1 : id, "a.zip", kind == u"large" ? "123456789" : "1234",
                        kind == u"no-type" ? "" : "application/zip");
        QCOMPARE(refused.status, status);
        QVERIFY2(QString::fromUtf8(refused.body).contains(words), refused.body.constData());
        QVERIFY(m_server->storedAssets().isEmpty());
    }

    void speaksWhatTheExpiryWorkflowUses()
    {
        // A workflow file: written like any other, then listed by GitHub's Actions as active.
        const QByteArray workflow = ".github/workflows/velmo-expire.yml";
        QCOMPARE(put(workflow, putBody("name: Delete expired Velmo shares\non: push\n")).status, 201);
        HttpResult got = api("GET", "/repos/velmo-demo/shared-files/contents/" + workflow);
        // Base64 in lines of 60, as GitHub sends a file's content.
        QVERIFY(jsonOf(got).value("content").toString().endsWith(u'\n'));
        got = api("GET", "/repos/velmo-demo/shared-files/actions/workflows/velmo-expire.yml");
        QCOMPARE(got.status, 200);
        QCOMPARE(jsonOf(got).value("name").toString(), QStringLiteral("Delete expired Velmo shares"));
        QCOMPARE(jsonOf(got).value("state").toString(), QStringLiteral("active"));
        const QByteArray id = QByteArray::number(jsonOf(got).value("id").toInteger());
        m_server->setWorkflowState("velmo-demo", "shared-files", "velmo-expire.yml", "disabled_inactivity");
        QCOMPARE(api("PUT", "/repos/velmo-demo/shared-files/actions/workflows/" + id + "/enable").status,
                 204);
        QCOMPARE(m_server->workflowState("velmo-demo", "shared-files", "velmo-expire.yml"),
                 QStringLiteral("active"));
        QCOMPARE(api("GET", "/repos/velmo-demo/shared-files/actions/workflows/other.yml").status, 404);

        // Without the Workflows permission, or a classic token without the scope: 404, as GitHub.
        StandInRepository looks;
        looks.canWriteWorkflows = false;
        m_server->addRepository("velmo-demo", "shared-files", looks);
        QCOMPARE(put(".github/workflows/more.yml", putBody("x")).status, 404);
        QCOMPARE(put("elsewhere.yml", putBody("x")).status, 201);
        m_server->addRepository("velmo-demo", "shared-files");
        m_server->setClassicScopes(QStringList{"repo"});
        got = put(".github/workflows/more.yml", putBody("x"));
        QCOMPARE(got.status, 404);
        QCOMPARE(got.header("X-OAuth-Scopes"), QByteArray("repo"));

        // A release's assets in pages, with GitHub's Link header, and their labels.
        const qint64 release = jsonOf(createRelease()).value("id").toInteger();
        for (int i = 0; i < 3; ++i)
            QCOMPARE(
                uploadAsset(release, "a" + QByteArray::number(i) + ".zip&label=expires%3Dsoon", "z").status,
                201);
        const QByteArray list =
            "/repos/velmo-demo/shared-files/releases/" + QByteArray::number(release) + "/assets";
        got = api("GET", list + "?per_page=2");
        QCOMPARE(QJsonDocument::fromJson(got.body).array().size(), 2);
        QCOMPARE(QJsonDocument::fromJson(got.body).array().at(0)["label"].toString(),
                 QStringLiteral("expires=soon"));
        const QByteArray next = m_server->origin().toEncoded() + list + "?per_page=2&page=2";
        QVERIFY2(got.header("Link").startsWith("<" + next + ">; rel=\"next\""),
                 got.header("Link").constData());
        got = api("GET", list + "?per_page=2&page=2");
        QCOMPARE(QJsonDocument::fromJson(got.body).array().size(), 1);
        QVERIFY(!got.header("Link").contains("rel=\"next\""));
        QVERIFY(api("GET", list).header("Link").isEmpty());
    }

    void deletesFilesAndAssetsForGoodOnceAsked()
    {
        const HttpResult created = put("F/a%20b.zip", putBody("file bytes"));
        const QJsonObject content = jsonOf(created).value("content").toObject();
        const QByteArray sha = content.value("sha").toString().toLatin1();
        const QUrl fileUrl(content.value("download_url").toString());
        const qint64 release = jsonOf(createRelease()).value("id").toInteger();
        const QJsonObject asset = jsonOf(uploadAsset(release, "a.zip", "asset bytes"));
        const QUrl assetUrl(asset.value("browser_download_url").toString());
        const QByteArray assetPath = "/repos/velmo-demo/shared-files/releases/assets/" +
                                     QByteArray::number(asset.value("id").toInteger());

        const HttpResult deleted = api("DELETE", "/repos/velmo-demo/shared-files/contents/F/a%20b.zip",
                                       "{\"message\":\"gone\",\"sha\":\"" + sha + "\"}");
        QCOMPARE(deleted.status, 200);
        QVERIFY(jsonOf(deleted).value("content").isNull());
        QCOMPARE(jsonOf(deleted).value("commit").toObject().value("message").toString(),
                 QStringLiteral("gone"));
        QVERIFY(m_server->storedPaths().isEmpty());
        QCOMPARE(httpRequest("GET", fileUrl).status, 404);
        QCOMPARE(api("DELETE", "/repos/velmo-demo/shared-files/contents/F/a%20b.zip",
                     "{\"message\":\"gone\",\"sha\":\"" + sha + "\"}")
                     .status,
                 404);

        QCOMPARE(httpRequest("GET", assetUrl).status, 200);
        const HttpResult deletedAsset = api("DELETE", assetPath);
        QCOMPARE(deletedAsset.status, 204);
        QVERIFY(deletedAsset.body.isEmpty());
        QVERIFY(m_server->storedAssets().isEmpty());
        QCOMPARE(httpRequest("GET", assetUrl).status, 404);
        QCOMPARE(api("DELETE", assetPath).status, 404);
    }

    void refusesDeletesWhereGitHubDoes_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("words");

        QTest::newRow("file without sha") << "no-sha" << 422 << "\"sha\" wasn't supplied.";
        QTest::newRow("file without message") << "no-message" << 422 << "\"message\" wasn't supplied.";
        QTest::newRow("file changed since") << "other-sha" << 409 << "does not match";
        QTest::newRow("file with a wrong token") << "token" << 401 << "Bad credentials";
        QTest::newRow("file without push") << "read-only" << 403 << "Resource not accessible";
        QTest::newRow("asset without push") << "asset-read-only" << 403 << "Resource not accessible";
        QTest::newRow("asset with a wrong token") << "asset-token" << 401 << "Bad credentials";
    }

    void refusesDeletesWhereGitHubDoes()
    {
        QFETCH(QString, kind);
        QFETCH(int, status);
        QFETCH(QString, words);

        const HttpResult created = put("F/a.zip", putBody("file bytes"));
        const QByteArray sha = jsonOf(created).value("content").toObject().value("sha").toString().toLatin1();
        const qint64 release = jsonOf(createRelease()).value("id").toInteger();
        const qint64 assetId = jsonOf(uploadAsset(release, "a.zip", "asset bytes")).value("id").toInteger();
        if (kind.endsWith(u"read-only"))
            m_server->addRepository("velmo-demo", "shared-files", StandInRepository{false, false, false});
        if (kind.endsWith(u"token"))
            m_server->setToken("another-token");

        HttpResult refused;
        if (kind.startsWith(u"asset")) {
            refused = api("DELETE",
                          "/repos/velmo-demo/shared-files/releases/assets/" + QByteArray::number(assetId));
        } else {
            const QByteArray body = kind == u"no-sha"       ? QByteArray("{\"message\":\"m\"}")
                                    : kind == u"no-message" ? "{\"sha\":\"" + sha + "\"}"
                                    : kind == u"other-sha"
                                        ? QByteArray("{\"message\":\"m\",\"sha\":\"0123\"}")
                                        : "{\"message\":\"m\",\"sha\":\"" + sha + "\"}";
            refused = api("DELETE", "/repos/velmo-demo/shared-files/contents/F/a.zip", body);
        }
        QCOMPARE(refused.status, status);
        QVERIFY2(jsonOf(refused).value("message").toString().contains(words), refused.body.constData());
        QCOMPARE(m_server->storedPaths().size(), 1);
        QCOMPARE(m_server->storedAssets().size(), 1);
    }

    void servesAPrivateRepositorysFilesOnlyWithTheirTokens()
    {
        m_server->addRepository("velmo-demo", "shared-files", StandInRepository{true, true, false});
        const HttpResult created = put("f/a.zip", putBody("secret"));
        QCOMPARE(created.status, 201);
        const QUrl downloadUrl(jsonOf(created).value("content").toObject().value("download_url").toString());
        QVERIFY2(downloadUrl.query().startsWith("token="), qPrintable(downloadUrl.toString()));
        QCOMPARE(httpRequest("GET", downloadUrl).body, QByteArray("secret"));
        QCOMPARE(httpRequest("GET", downloadUrl.adjusted(QUrl::RemoveQuery)).status, 404);

        // Reading the file back gives its blob sha and the same address.
        const HttpResult read = api("GET", "/repos/velmo-demo/shared-files/contents/f/a.zip");
        QCOMPARE(read.status, 200);
        QCOMPARE(jsonOf(read).value("sha").toString(),
                 jsonOf(created).value("content").toObject().value("sha").toString());
        QCOMPARE(QUrl(jsonOf(read).value("download_url").toString()), downloadUrl);
        QCOMPARE(api("GET", "/repos/velmo-demo/shared-files/contents/f/none.zip").status, 404);

        // Its release assets need a sign-in.
        const qint64 id = jsonOf(createRelease()).value("id").toInteger();
        const HttpResult asset = uploadAsset(id, "a.zip", "asset");
        QCOMPARE(asset.status, 201);
        QCOMPARE(httpRequest("GET", QUrl(jsonOf(asset).value("browser_download_url").toString())).status,
                 404);
    }

    void doesWhatIsAskedThenDropsTheReply()
    {
        m_server->setFault(StandInServer::Service::GitHub,
                           *StandInFault::fromQuery(QUrlQuery("drop-reply=1&times=1"), nullptr));
        const QByteArray body = putBody("kept");
        const QByteArray answer = rawExchange(
            m_server->port(), "PUT /repos/velmo-demo/shared-files/contents/f/a.zip HTTP/1.1\r\nHost: x\r\n"
                              "User-Agent: raw\r\nAuthorization: token " +
                                  kToken + "\r\nContent-Length: " + QByteArray::number(body.size()) +
                                  "\r\n\r\n" + body);
        QCOMPARE(answer, QByteArray());
        QCOMPARE(m_server->storedFile("velmo-demo", "shared-files", "f/a.zip"),
                 std::optional<QByteArray>("kept"));
        QCOMPARE(m_server->droppedConnections(), 1);
        // Sent again, the same request meets the file it made.
        QCOMPARE(put("f/a.zip", body).status, 422);
    }

    void playsAFaultOnlyForTheRequestsItNames()
    {
        m_server->setFault(StandInServer::Service::GitHub,
                           *StandInFault::fromQuery(QUrlQuery("status=500&request=GET%20/repos/"), nullptr));
        QCOMPARE(put("f/a.zip", putBody("x")).status, 201);
        QCOMPARE(api("GET", "/repos/velmo-demo/shared-files").status, 500);
        QCOMPARE(api("GET", "/repos/velmo-demo/shared-files/contents/f/a.zip").status, 500);
    }

    void pointsUploadsElsewhereWhenAsked()
    {
        m_server->setFault(StandInServer::Service::GitHub,
                           *StandInFault::fromQuery(QUrlQuery("upload-origin=http://localhost:9"), nullptr));
        QVERIFY2(
            jsonOf(createRelease()).value("upload_url").toString().startsWith("http://localhost:9/repos/"),
            "upload_url");
    }

    void takesAnUploadSlowlyWhenThrottled()
    {
        const qint64 id = jsonOf(createRelease()).value("id").toInteger();
        m_server->setFault(StandInServer::Service::Uploads,
                           *StandInFault::fromQuery(QUrlQuery("throttle=256"), nullptr));
        QElapsedTimer clock;
        clock.start();
        // 512 KiB at 256 KiB/s: at least a second and a half, whatever the machine.
        const HttpResult uploaded = uploadAsset(id, "slow.zip", QByteArray(512 * 1024, 's'));
        QCOMPARE(uploaded.status, 201);
        QVERIFY2(clock.elapsed() >= 1500, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(m_server->storedAsset("velmo-demo", "shared-files", "slow.zip")->size(), 512 * 1024);
    }

    void shortensAndRedirectsToTheStoredAddress()
    {
        const QString longUrl = m_server->origin().toString() + "/raw/o/r/main/a%20b.zip?token=abc&x=1#frag";
        const HttpResult created = shorten(longUrl);
        QCOMPARE(created.status, 201);
        const QJsonObject json = jsonOf(created);
        QCOMPARE(json.value("ok").toBool(), true);
        const QUrl shortLink(json.value("result").toObject().value("full_short_link").toString());
        QVERIFY(shortLink.isValid());

        const HttpResult followed = httpRequest("GET", shortLink);
        QCOMPARE(followed.status, 302);
        QCOMPARE(QUrl::fromEncoded(followed.header("Location")), QUrl(longUrl));

        QCOMPARE(httpRequest("POST", QUrl(m_server->shortenerBaseUrl().toString() + "shorten")).status, 400);
    }

    void recordsWhatArrived()
    {
        put("f/a.zip", putBody("abc"));
        QCOMPARE(m_server->requests().size(), 1);
        const StandInServer::Request &seen = m_server->requests().first();
        QCOMPARE(seen.method, QByteArray("PUT"));
        QCOMPARE(seen.path, QByteArray("/repos/velmo-demo/shared-files/contents/f/a.zip"));
        QCOMPARE(seen.header("authorization"), std::optional<QByteArray>("token " + kToken));
        QCOMPARE(seen.body, putBody("abc"));
        QCOMPARE(seen.bodySize, putBody("abc").size());
        QCOMPARE(m_server->requestsTo(StandInServer::Service::GitHub).size(), 1);
        QCOMPARE(m_server->requestsTo(StandInServer::Service::Shortener).size(), 0);
    }

    void playsStatusFaults_data()
    {
        QTest::addColumn<bool>("github");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<QByteArray>("headerValue");
        QTest::addColumn<QString>("message");

        QTest::newRow("github 500") << true << "status=500" << 500 << QByteArray() << QByteArray()
                                    << "Internal Server Error";
        QTest::newRow("github 429 retry")
            << true << "status=429&retry-after=30" << 429 << QByteArray("Retry-After") << QByteArray("30")
            << "Too Many Requests";
        QTest::newRow("github rate limit")
            << true << "status=403&rate-limit=1" << 403 << QByteArray("X-RateLimit-Remaining")
            << QByteArray("0") << "API rate limit exceeded for 127.0.0.1.";
        QTest::newRow("github own message") << true << "status=409&message=Conflict here" << 409
                                            << QByteArray() << QByteArray() << "Conflict here";
        QTest::newRow("shortener 500")
            << false << "status=500" << 500 << QByteArray() << QByteArray() << QString();
    }

    void playsStatusFaults()
    {
        QFETCH(bool, github);
        QFETCH(QString, fault);
        QFETCH(int, status);
        QFETCH(QByteArray, header);
        QFETCH(QByteArray, headerValue);
        QFETCH(QString, message);

        const auto parsed = StandInFault::fromQuery(QUrlQuery(fault), nullptr);
        QVERIFY(parsed);
        m_server->setFault(github ? StandInServer::Service::GitHub : StandInServer::Service::Shortener,
                           *parsed);
        const HttpResult result = github ? put("f/a.zip", putBody("x")) : shorten("http://example.org/a");
        QCOMPARE(result.status, status);
        if (!header.isEmpty())
            QCOMPARE(result.header(header), headerValue);
        if (!message.isEmpty())
            QCOMPARE(jsonOf(result).value("message").toString(), message);
        QVERIFY(m_server->storedPaths().isEmpty());
    }

    void playsMalformedReplies_data()
    {
        QTest::addColumn<bool>("github");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("check");

        QTest::newRow("github not json") << true << "not-json"
                                         << "not-json";
        QTest::newRow("github list") << true << "json-list"
                                     << "list";
        QTest::newRow("github content text") << true << "content-wrong-type"
                                             << "content-text";
        QTest::newRow("github no download_url") << true << "missing-download-url"
                                                << "no-download-url";
        QTest::newRow("shortener not json") << false << "not-json"
                                            << "not-json";
        QTest::newRow("shortener no result") << false << "no-result"
                                             << "no-result";
    }

    void playsMalformedReplies()
    {
        QFETCH(bool, github);
        QFETCH(QString, kind);
        QFETCH(QString, check);

        QString problem;
        const auto fault = StandInFault::fromQuery(QUrlQuery("malformed=" + kind), &problem);
        QVERIFY2(fault, qPrintable(problem));
        m_server->setFault(github ? StandInServer::Service::GitHub : StandInServer::Service::Shortener,
                           *fault);
        const HttpResult result = github ? put("f/a.zip", putBody("x")) : shorten("http://example.org/a");
        QCOMPARE(result.status, 201);
        QJsonParseError parseError;
        const QJsonDocument json = QJsonDocument::fromJson(result.body, &parseError);
        if (check == u"not-json") {
            QVERIFY(parseError.error != QJsonParseError::NoError);
        } else if (check == u"list") {
            QVERIFY(json.isArray());
        } else if (check == u"content-text") {
            QVERIFY(json.object().value("content").isString());
        } else if (check == u"no-download-url") {
            QVERIFY(json.object().value("content").isObject());
            QVERIFY(!json.object().value("content").toObject().contains("download_url"));
        } else if (check == u"no-result") {
            QVERIFY(json.isObject());
            QVERIFY(!json.object().contains("result"));
        }
    }

    void delaysHangsAndDrops()
    {
        StandInFault delay;
        delay.delayMs = 300;
        m_server->setFault(StandInServer::Service::Shortener, delay);
        QCOMPARE(httpRequest("POST", QUrl(m_server->shortenerBaseUrl().toString() + "shorten?url=x"), {}, {},
                             QNetworkRequest::ManualRedirectPolicy, 100)
                     .timedOut,
                 true);
        QCOMPARE(shorten("http://example.org/late").status, 201);

        StandInFault hang;
        hang.hang = true;
        m_server->setFault(StandInServer::Service::GitHub, hang);
        const HttpResult silent = httpRequest("PUT", contentsUrl("f/a.zip"), putBody("x"),
                                              {{"User-Agent", "t"}, {"Authorization", "token " + kToken}},
                                              QNetworkRequest::ManualRedirectPolicy, 500);
        QVERIFY(silent.timedOut);

        StandInFault close;
        close.closeConnection = true;
        m_server->setFault(StandInServer::Service::GitHub, close);
        const HttpResult dropped = put("f/big.zip", putBody(QByteArray(4 << 20, 'z')));
        QCOMPARE(dropped.status, 0);
        QVERIFY(!dropped.timedOut);
        QVERIFY(dropped.error != QNetworkReply::NoError);
        QVERIFY(m_server->droppedConnections() >= 1);
        QVERIFY(m_server->storedPaths().isEmpty());

        m_server->clearFaults();
        QCOMPARE(put("f/big.zip", putBody("ok")).status, 201);
    }

    void countsDownAFaultAndRedirectsToAnotherOrigin()
    {
        StandInServer elsewhere;
        QVERIFY(elsewhere.start());
        const auto fault = StandInFault::fromQuery(
            QUrlQuery("times=1&redirect=" + QUrl::toPercentEncoding(elsewhere.origin().toString())), nullptr);
        QVERIFY(fault);
        m_server->setFault(StandInServer::Service::GitHub, *fault);

        const HttpResult redirected = put("f/a.zip", putBody("x"));
        QCOMPARE(redirected.status, 307);
        QCOMPARE(QByteArray(redirected.header("Location")),
                 elsewhere.origin().toEncoded() + "/repos/velmo-demo/shared-files/contents/f/a.zip");
        QCOMPARE(put("f/a.zip", putBody("x")).status, 201);

        // A client that follows any redirect hands the second origin the token: what the stand-in
        // records there is what a test checks.
        m_server->setFault(StandInServer::Service::GitHub, *fault);
        httpRequest("PUT", contentsUrl("f/b.zip"), putBody("x"),
                    {{"User-Agent", "t"}, {"Authorization", "token " + kToken}},
                    QNetworkRequest::NoLessSafeRedirectPolicy);
        QCOMPARE(elsewhere.requests().size(), 1);
        QCOMPARE(elsewhere.requests().first().header("Authorization"),
                 std::optional<QByteArray>("token " + kToken));
    }

    void takesFaultsThroughTheControlEndpoint()
    {
        const QUrl control(m_server->origin().toString() + "/_stand_in/fault?service=github&status=502");
        QCOMPARE(httpRequest("POST", control).status, 200);
        QCOMPARE(put("f/a.zip", putBody("x")).status, 502);
        QCOMPARE(httpRequest("DELETE", QUrl(m_server->origin().toString() + "/_stand_in/fault")).status, 200);
        QCOMPARE(put("f/a.zip", putBody("x")).status, 201);

        const HttpResult bad = httpRequest(
            "POST", QUrl(m_server->origin().toString() + "/_stand_in/fault?service=github&status=abc"));
        QCOMPARE(bad.status, 400);

        const HttpResult listed =
            httpRequest("GET", QUrl(m_server->origin().toString() + "/_stand_in/requests"));
        const QJsonArray requests = QJsonDocument::fromJson(listed.body).array();
        QCOMPARE(requests.size(), 2);
        QCOMPARE(requests.at(0).toObject().value("method").toString(), QStringLiteral("PUT"));
    }

    // Sent by hand, so no client library adds a header or normalises the path on its way.
    void keepsTheRawPathOfTheRequestLineAndWantsAUserAgent()
    {
        const QByteArray body = putBody("raw");
        const auto rawPut = [&](const QByteArray &target, const QByteArray &userAgentLine) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, m_server->port());
            if (!socket.waitForConnected())
                return QByteArray();
            socket.write("PUT " + target + " HTTP/1.1\r\nHost: x\r\n" + userAgentLine +
                         "Authorization: token " + kToken +
                         "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
            QByteArray answer;
            // The server shares this thread: wait by turning the event loop, never by blocking it.
            for (int i = 0; i < 500 && !answer.contains("\r\n\r\n"); ++i) {
                QTest::qWait(10);
                answer += socket.readAll();
            }
            return answer.left(answer.indexOf("\r\n"));
        };

        const QByteArray target = "/repos/velmo-demo/shared-files/contents/f/a%2Bb%20c%25d%C3%A9.zip";
        QCOMPARE(rawPut(target, "User-Agent: raw\r\n"), QByteArray("HTTP/1.1 201 Created"));
        QCOMPARE(m_server->requests().last().path, target);
        QVERIFY(
            m_server->storedFile("velmo-demo", "shared-files", QStringLiteral("f/a+b c%dé.zip")).has_value());

        QCOMPARE(rawPut("/repos/velmo-demo/shared-files/contents/f/x.zip", ""),
                 QByteArray("HTTP/1.1 403 Forbidden"));
        QCOMPARE(m_server->storedPaths().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestStandInServer)
#include "tst_stand_in_server.moc"
