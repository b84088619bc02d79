// SPDX-License-Identifier: MIT
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include "services/github_api.h"
#include "services/github_service.h"
#include "services/history_service.h"
#include "services/share_deletion.h"
#include "services/toast_service.h"
#include "support/release_asset_share.h"
#include "support/request_line_recorder.h"
#include "support/share_fixture.h"
#include "support/test_http.h"

using testing::failureText;
using testing::httpRequest;
using testing::runToEnd;
using testing::ShareFixture;

namespace {

QJsonObject jsonOf(const QByteArray &body)
{
    return QJsonDocument::fromJson(body).object();
}

} // namespace

//! Taking a share back from GitHub through the history, against the stand-in: each kind deleted in
//! the repository it went to, with the message and sha GitHub wants; what is already gone counts as
//! deleted; every refusal keeps the share and says why in a share's words.
class TestShareDeletion final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ShareFixture> m_fixture;

    //! A request to the stand-in's API with the fixture's token.
    testing::HttpResult api(const QByteArray &method, const QByteArray &path, const QByteArray &body = {},
                            const QByteArray &origin = {})
    {
        const QByteArray base = origin.isEmpty() ? m_fixture->server().origin().toEncoded() : origin;
        return httpRequest(
            method, QUrl::fromEncoded(base + path, QUrl::StrictMode), body,
            {{"User-Agent", "test"}, {"Authorization", "token " + m_fixture->options().token.toUtf8()}});
    }

    //! A file committed to OWNER/REPO as a share leaves it, and the history's entry for it.
    HistoryEntry committed(const QString &repo = QStringLiteral("shared-files"))
    {
        const QByteArray path =
            "/repos/velmo-demo/" + repo.toUtf8() + "/contents/Abc123/my%20report_pdf_X.zip";
        const QByteArray body =
            "{\"message\":\"m\",\"content\":\"" + QByteArray("zip bytes").toBase64() + "\"}";
        const QJsonObject content = jsonOf(api("PUT", path, body).body).value("content").toObject();
        HistoryEntry entry;
        entry.sharedAt = QDateTime::currentDateTimeUtc();
        entry.firstFileName = QStringLiteral("my report.pdf");
        entry.archiveName = QStringLiteral("my report_pdf_X.zip");
        entry.share.owner = QStringLiteral("velmo-demo");
        entry.share.repo = repo;
        entry.share.path = content.value("path").toString();
        entry.share.blobSha = content.value("sha").toString();
        entry.share.downloadUrl = content.value("download_url").toString();
        entry.share.link = entry.share.downloadUrl;
        return entry;
    }

    //! An asset of the release for shares, and the history's entry for it.
    HistoryEntry uploadedAsset()
    {
        return testing::releaseAssetShare(m_fixture->server(), m_fixture->options().token,
                                          QStringLiteral("velmo-demo"), QStringLiteral("shared-files"),
                                          QStringLiteral("big.iso"));
    }

    [[nodiscard]] HistoryService &history() { return locator().get<HistoryService>(); }

    //! Deletes `entry` through the history and gives the failure's words ("" when it was deleted).
    QString removeThroughHistory(const HistoryEntry &entry)
    {
        history().record(entry);
        const auto outcome = runToEnd(history().remove(entry.key()));
        return failureText(outcome->failure);
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<ShareFixture>();
        (void)m_fixture->github();
    }

    void cleanup() { m_fixture.reset(); }

    void deletesACommittedFileWithTheUploadsKindOfMessage()
    {
        const HistoryEntry entry = committed();
        QCOMPARE(httpRequest("GET", QUrl(entry.share.downloadUrl)).status, 200);
        m_fixture->server().clearRequests();

        QCOMPARE(removeThroughHistory(entry), QString());
        const auto requests = m_fixture->server().requests();

        QVERIFY(history().entries().isEmpty());
        QVERIFY(m_fixture->server().storedPaths().isEmpty());
        QCOMPARE(httpRequest("GET", QUrl(entry.share.downloadUrl)).status, 404);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method, QByteArray("DELETE"));
        QCOMPARE(requests.first().path,
                 QByteArray("/repos/velmo-demo/shared-files/contents/Abc123/my%20report_pdf_X.zip"));
        QCOMPARE(requests.first().header("authorization").value_or(QByteArray()),
                 "token " + m_fixture->options().token.toUtf8());
        const QJsonObject body = jsonOf(requests.first().body);
        // The fixture's clock: 14:05:09 on 3 March 2024, on the 12-hour clock like the upload's.
        QCOMPARE(body.value("message").toString(),
                 QStringLiteral(u"\U0001F5D1\uFE0F -> 'my report_pdf_X.zip' | 03-03-2024 02:05:09"));
        QCOMPARE(body.value("sha").toString(), entry.share.blobSha);
    }

    void deletesAReleaseAssetForGood()
    {
        const HistoryEntry entry = uploadedAsset();
        QCOMPARE(httpRequest("GET", QUrl(entry.share.downloadUrl)).status, 200);
        m_fixture->server().clearRequests();

        QCOMPARE(removeThroughHistory(entry), QString());
        const auto requests = m_fixture->server().requests();

        QVERIFY(history().entries().isEmpty());
        QVERIFY(m_fixture->server().storedAssets().isEmpty());
        QCOMPARE(httpRequest("GET", QUrl(entry.share.downloadUrl)).status, 404);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.first().method + ' ' + requests.first().path,
                 "DELETE /repos/velmo-demo/shared-files/releases/assets/" +
                     QByteArray::number(entry.share.assetId));
    }

    void deletesInTheRepositoryTheShareWentTo()
    {
        // The settings name shared-files; the share went to another repository before they changed.
        m_fixture->server().addRepository("velmo-demo", "old-files");
        const HistoryEntry entry = committed(QStringLiteral("old-files"));
        QCOMPARE(removeThroughHistory(entry), QString());
        QVERIFY(m_fixture->server().storedPaths().isEmpty());
        QVERIFY(history().entries().isEmpty());
    }

    void countsWhatIsAlreadyGoneAsDeleted_data()
    {
        QTest::addColumn<bool>("asset");
        QTest::newRow("committed file") << false;
        QTest::newRow("release asset") << true;
    }

    void countsWhatIsAlreadyGoneAsDeleted()
    {
        QFETCH(bool, asset);
        const HistoryEntry entry = asset ? uploadedAsset() : committed();
        // Taken away behind Velmo's back.
        if (asset)
            QCOMPARE(api("DELETE", "/repos/velmo-demo/shared-files/releases/assets/" +
                                       QByteArray::number(entry.share.assetId))
                         .status,
                     204);
        else
            QCOMPARE(api("DELETE", "/repos/velmo-demo/shared-files/contents/Abc123/my%20report_pdf_X.zip",
                         "{\"message\":\"m\",\"sha\":\"" + entry.share.blobSha.toLatin1() + "\"}")
                         .status,
                     200);

        QCOMPARE(removeThroughHistory(entry), QString());
        QVERIFY(history().entries().isEmpty());
    }

    // Qt's HTTP layer resolves "." and ".." before it writes the request line, so only the line as
    // it arrives shows where a delete went.
    void sendsADeleteOnlyToTheSharesOwnAddress_data()
    {
        QTest::addColumn<QString>("repository");
        QTest::addColumn<QString>("path");
        QTest::addColumn<qint64>("assetId");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("refusal");

        const QString path = QStringLiteral("Nothing was sent: the path has an empty, \".\" or \"..\" part, "
                                            "a back-slash or a control character, which no file Velmo shares "
                                            "has.");
        const QString repository = QStringLiteral(
            "Nothing was sent: the repository is not OWNER/NAME as GitHub names repositories.");
        const QString assetId =
            QStringLiteral("Nothing was sent: the asset's id is not a number GitHub gave.");
        const auto file = [](const char *name, const QString &where, const QString &at,
                             const QByteArray &line, const QString &refusal = {}) {
            QTest::newRow(name) << where << at << qint64(0) << line << refusal;
        };
        const auto asset = [](const char *name, const QString &where, qint64 id, const QByteArray &line,
                              const QString &refusal = {}) {
            QTest::newRow(name) << where << QString() << id << line << refusal;
        };
        file("a file", "alice/files", "Abc123/report_pdf_X.zip",
             "DELETE /repos/alice/files/contents/Abc123/report_pdf_X.zip HTTP/1.1");
        file("what addresses give meaning to stays in the name", "alice/files",
             "Abc123/a b#?&=%2F..%2Fc%2E%2E.zip",
             "DELETE /repos/alice/files/contents/Abc123/a%20b%23%3F%26%3D%252F..%252Fc%252E%252E.zip "
             "HTTP/1.1");
        file("dots inside a name", "alice/files", "Abc123/..a...b..",
             "DELETE /repos/alice/files/contents/Abc123/..a...b.. HTTP/1.1");
        file("climbing into another repository", "alice/files", "../../../bob/secret/contents/important.txt",
             {}, path);
        file("climbing to the account", "alice/files", "a/../../../../../user/keys/1", {}, path);
        file("a dot", "alice/files", "./Abc123/x.zip", {}, path);
        file("an empty part", "alice/files", "Abc123//x.zip", {}, path);
        file("a slash at the end", "alice/files", "Abc123/", {}, path);
        file("a back-slash", "alice/files", "Abc123\\..\\..\\x.zip", {}, path);
        file("a line break", "alice/files", "Abc123/x\r\nX-Injected: 1.zip", {}, path);
        file("a repository that climbs", "alice/files/../../../user/keys", "Abc123/x.zip", {}, repository);
        file("an owner of dots", "./..", "Abc123/x.zip", {}, repository);
        asset("an asset", "alice/files", 12345, "DELETE /repos/alice/files/releases/assets/12345 HTTP/1.1");
        asset("an asset without an id", "alice/files", 0, {}, assetId);
        asset("an asset in a repository that climbs", "alice/../../user", 7, {}, repository);
    }

    void sendsADeleteOnlyToTheSharesOwnAddress()
    {
        QFETCH(QString, repository);
        QFETCH(QString, path);
        QFETCH(qint64, assetId);
        QFETCH(QByteArray, line);
        QFETCH(QString, refusal);

        testing::RequestLineRecorder recorder;
        const GithubApi api(Settings::fromText(
            QStringLiteral("GITHUB_TOKEN=ghp_recorded0123\nGITHUB_USERNAME=settings-owner\n"
                           "GITHUB_REPO_NAME=settings-repo\nGITHUB_API_BASE_URL=%1\n")
                .arg(recorder.origin().toString())));
        UploadedShare share;
        share.owner = repository.section(u'/', 0, 0);
        share.repo = repository.section(u'/', 1);
        share.storage =
            path.isNull() ? UploadedShare::Storage::ReleaseAsset : UploadedShare::Storage::Contents;
        share.path = path;
        share.blobSha = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
        share.assetId = assetId;

        const auto outcome = runToEnd(ShareDeletion::deleteShare(&api, share, QStringLiteral("m")));
        QVERIFY(outcome->finished);
        QCOMPARE(failureText(outcome->failure), refusal);
        QCOMPARE(recorder.lines(), line.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{line});
    }

    void keepsTheShareAndSaysWhyWhenRefused_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("asset");
        QTest::addColumn<QString>("words");

        const QString token = QStringLiteral("GitHub does not accept the token: check GITHUB_TOKEN.");
        const QString cannotWrite = QStringLiteral(
            "The token cannot write to velmo-demo/shared-files: check GITHUB_TOKEN's access to it.");
        QTest::newRow("wrong token, file") << "token" << false << token;
        QTest::newRow("wrong token, asset") << "token" << true << token;
        QTest::newRow("read-only token") << "read-only" << false << cannotWrite;
        QTest::newRow("404 to a token that may only read") << "read-only-404" << true << cannotWrite;
        QTest::newRow("file committed over since")
            << "changed" << false << "GitHub says: Abc123/my report_pdf_X.zip does not match ";
        QTest::newRow("repository gone")
            << "no-repository" << false
            << "Repository velmo-demo/shared-files not found: check GITHUB_USERNAME "
               "and GITHUB_REPO_NAME, and that GITHUB_TOKEN can see it.";
        QTest::newRow("trouble on GitHub")
            << "502" << true << "GitHub is having trouble (502): try again in a while.";
        QTest::newRow("connection dropped")
            << "close" << false << "The connection to GitHub dropped: check the network and try again.";
    }

    void keepsTheShareAndSaysWhyWhenRefused()
    {
        QFETCH(QString, refusal);
        QFETCH(bool, asset);
        QFETCH(QString, words);

        HistoryEntry entry = asset ? uploadedAsset() : committed();
        StandInServer &server = m_fixture->server();
        StandInFault fault;
        fault.requestFilter = "DELETE ";
        if (refusal == u"token") {
            server.setToken(QStringLiteral("another-token"));
        } else if (refusal == u"read-only") {
            server.addRepository("velmo-demo", "shared-files", StandInRepository{false, false, false});
        } else if (refusal == u"read-only-404") {
            server.addRepository("velmo-demo", "shared-files", StandInRepository{false, false, false});
            fault.status = 404;
            fault.message = QStringLiteral("Not Found");
            server.setFault(StandInServer::Service::GitHub, fault);
        } else if (refusal == u"changed") {
            entry.share.blobSha = QStringLiteral("0000000000000000000000000000000000000000");
        } else if (refusal == u"no-repository") {
            entry.share.repo = QStringLiteral("gone-files");
            entry.share.owner = QStringLiteral("velmo-demo");
            words.replace(QStringLiteral("shared-files"), QStringLiteral("gone-files"));
        } else if (refusal == u"502") {
            fault.status = 502;
            server.setFault(StandInServer::Service::GitHub, fault);
        } else if (refusal == u"close") {
            fault.closeConnection = true;
            server.setFault(StandInServer::Service::GitHub, fault);
        }

        const QString said = removeThroughHistory(entry);
        QVERIFY2(said.startsWith(words), qPrintable(said));
        QVERIFY(!said.contains(m_fixture->options().token));
        QCOMPARE(history().entries().size(), 1);
        QCOMPARE(history().entries().first().key(), entry.key());
        if (refusal != u"no-repository") {
            QCOMPARE(server.storedPaths().size(), asset ? 0 : 1);
            QCOMPARE(server.storedAssets().size(), asset ? 1 : 0);
        }
    }
};

QTEST_MAIN(TestShareDeletion)
#include "tst_share_deletion.moc"
