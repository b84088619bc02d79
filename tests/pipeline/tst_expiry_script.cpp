// SPDX-License-Identifier: MIT
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "services/expiry_manifest.h"
#include "services/expiry_workflow.h"
#include "services/github_service.h"
#include "support/share_fixture.h"
#include "support/test_http.h"

using testing::httpRequest;
using testing::runToEnd;
using testing::ShareFixture;

namespace {

const QString kOwner = QStringLiteral("velmo-demo");
const QString kRepo = QStringLiteral("shared-files");
const QString kRepository = kOwner + u'/' + kRepo;

//! What a run of the workflow's step left.
struct StepRun
{
    int exitCode = -1;
    QString output;
};

//! The workflow file read by Python's YAML reader, as JSON.
QJsonObject yamlOf(const QString &text)
{
    QProcess python;
    python.start(
        QStringLiteral("python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import json, sys, yaml; json.dump(yaml.safe_load(sys.stdin), sys.stdout)")});
    python.write(text.toUtf8());
    python.closeWriteChannel();
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        qWarning("yaml: %s", python.readAllStandardError().constData());
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

//! Every key anywhere in `value`, nested ones included.
QStringList keysIn(const QJsonValue &value)
{
    QStringList keys;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            keys << it.key() << keysIn(it.value());
    } else if (value.isArray()) {
        for (const QJsonValue &item : value.toArray())
            keys << keysIn(item);
    }
    return keys;
}

//! The step that runs the script.
QJsonObject stepOf(const QJsonObject &workflow)
{
    return workflow.value("jobs")
        .toObject()
        .value("expire")
        .toObject()
        .value("steps")
        .toArray()
        .at(0)
        .toObject();
}

QString timeIn(qint64 seconds)
{
    return ExpiryManifest::timeText(QDateTime::currentDateTimeUtc().addSecs(seconds));
}

} // namespace

//! The workflow Velmo commits for deleting expired shares while it is closed: a valid workflow
//! file of the documented shape, and its script, run as a runner runs the step (bash, with the
//! variables Actions sets) against the stand-in: it deletes exactly the shares whose time is up,
//! committed files and release assets, leaves the rest, keeps the manifest to what is left, and
//! meets a busy, limiting or refusing GitHub sanely.
class TestExpiryScript final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ShareFixture> m_fixture;
    std::unique_ptr<GithubService> m_assets;

    [[nodiscard]] StandInServer &server() { return m_fixture->server(); }

    //! The step's `run` text in bash as a runner starts it, with GITHUB_API_URL, GITHUB_REPOSITORY
    //! and GITHUB_TOKEN as Actions sets them, and nothing else of this process's environment.
    StepRun runStep()
    {
        const QString run = stepOf(yamlOf(ExpiryWorkflow::text(kRepository))).value("run").toString();
        QTemporaryDir folder;
        QFile script(folder.filePath(QStringLiteral("step.sh")));
        if (!script.open(QIODevice::WriteOnly) || script.write(run.toUtf8()) != run.toUtf8().size())
            qFatal("could not write the step");
        script.close();
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        environment.insert(QStringLiteral("GITHUB_API_URL"), server().githubApiBaseUrl().toString());
        environment.insert(QStringLiteral("GITHUB_REPOSITORY"), kRepository);
        environment.insert(QStringLiteral("GITHUB_TOKEN"), m_fixture->options().token);
        QProcess bash;
        bash.setProcessEnvironment(environment);
        bash.setProcessChannelMode(QProcess::MergedChannels);
        bash.start(QStringLiteral("bash"),
                   {QStringLiteral("--noprofile"), QStringLiteral("--norc"), QStringLiteral("-eo"),
                    QStringLiteral("pipefail"), script.fileName()});
        // The event loop turns meanwhile: the stand-in answers on this thread.
        (void)QTest::qWaitFor([&] { return bash.state() == QProcess::NotRunning; }, 90000);
        StepRun result;
        result.output = QString::fromUtf8(bash.readAll());
        result.exitCode = bash.exitStatus() == QProcess::NormalExit ? bash.exitCode() : -1;
        return result;
    }

    //! A share as Velmo makes it with EXPIRY_WORKFLOW on: committed, or a release asset.
    UploadedShare share(bool asAsset, std::optional<QDateTime> expiresAt, const QString &name)
    {
        const QString archive = m_fixture->writeFile(name, "archive of " + name.toUtf8());
        GithubService &github = asAsset ? *m_assets : m_fixture->github();
        const auto uploaded = runToEnd(github.uploadFileAnonymous(archive, nullptr, expiresAt));
        if (!uploaded->value)
            qFatal("the share could not be made: %s", qPrintable(testing::failureText(uploaded->failure)));
        return *uploaded->value;
    }

    testing::HttpResult api(const QByteArray &method, const QByteArray &path, const QByteArray &body = {})
    {
        return httpRequest(method, QUrl::fromEncoded(server().origin().toEncoded() + path), body,
                           {{"User-Agent", "test"},
                            {"Authorization", "token " + m_fixture->options().token.toUtf8()},
                            {"Content-Type", "application/json"}});
    }

    //! Uploads an asset by hand to the shares' release, labelled `label` unless it is empty.
    void uploadAsset(qint64 releaseId, const QString &name, const QString &label)
    {
        QByteArray query = "?name=" + QUrl::toPercentEncoding(name);
        if (!label.isEmpty())
            query += "&label=" + QUrl::toPercentEncoding(label);
        const auto result = httpRequest("POST",
                                        QUrl::fromEncoded(server().uploadsOrigin().toEncoded() + "/repos/" +
                                                          kRepository.toUtf8() + "/releases/" +
                                                          QByteArray::number(releaseId) + "/assets" + query),
                                        "by hand",
                                        {{"User-Agent", "test"},
                                         {"Authorization", "token " + m_fixture->options().token.toUtf8()},
                                         {"Content-Type", "application/octet-stream"}});
        QCOMPARE(result.status, 201);
    }

    //! The manifest's entries as "path expiresAt".
    QStringList manifest()
    {
        const auto bytes = server().storedFile(kOwner, kRepo, ExpiryManifest::path);
        if (!bytes)
            return {QStringLiteral("<none>")};
        QStringList entries;
        for (const QJsonValue &entry : QJsonDocument::fromJson(*bytes).object().value("files").toArray())
            entries << entry["path"].toString() + u' ' + entry["expiresAt"].toString();
        return entries;
    }

    [[nodiscard]] bool committed(const QString &path)
    {
        return server().storedFile(kOwner, kRepo, path).has_value();
    }
    [[nodiscard]] bool hasAsset(const QString &name)
    {
        return server().storedAsset(kOwner, kRepo, name).has_value();
    }

    //! The requests of `method` whose path contains `part`.
    [[nodiscard]] int requests(const QByteArray &method, const QByteArray &part)
    {
        int count = 0;
        for (const StandInRequest &request : server().requestsTo(StandInServer::Service::GitHub)) {
            if (request.method == method && request.path.contains(part))
                ++count;
        }
        return count;
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<ShareFixture>();
        m_fixture->setSettingsText(m_fixture->settingsText() +
                                   QStringLiteral("EXPIRY_WORKFLOW=on\nSHORTENER=none\n"));
        m_assets = std::make_unique<GithubService>(
            Settings::fromText(
                m_fixture->settingsText() +
                QStringLiteral("EXPIRY_WORKFLOW=on\nSHORTENER=none\nGITHUB_CONTENTS_MAX_MB=0\n")),
            [] { return QDateTime(QDate(2024, 3, 3), QTime(14, 5, 9)); });
    }

    void cleanup()
    {
        m_assets.reset();
        m_fixture.reset();
    }

    void theWorkflowFileHasTheDocumentedShape()
    {
        const QString text = ExpiryWorkflow::text(kRepository);
        const QJsonObject workflow = yamlOf(text);
        QVERIFY2(!workflow.isEmpty(), qPrintable(text));

        // About every hour at an odd minute, and by hand.
        const QJsonObject on = workflow.value("on").toObject();
        const QJsonArray schedule = on.value("schedule").toArray();
        QCOMPARE(schedule.size(), 1);
        const QRegularExpressionMatch cron =
            QRegularExpression(QStringLiteral("^(\\d{1,2}) \\* \\* \\* \\*$"))
                .match(schedule.at(0)["cron"].toString());
        QVERIFY2(cron.hasMatch(), qPrintable(schedule.at(0)["cron"].toString()));
        QCOMPARE(cron.captured(1).toInt() % 2, 1);
        QVERIFY(cron.captured(1).toInt() < 60);
        QVERIFY(on.contains("workflow_dispatch"));

        QCOMPARE(workflow.value("permissions").toObject(), QJsonObject({{"contents", "write"}}));
        // No action of anyone's: nothing is downloaded.
        QVERIFY(!keysIn(workflow).contains(QStringLiteral("uses")));
        const QJsonObject job = workflow.value("jobs").toObject().value("expire").toObject();
        QCOMPARE(job.value("runs-on").toString(), QStringLiteral("ubuntu-latest"));
        const QJsonObject step = stepOf(workflow);
        QCOMPARE(step.value("env").toObject(),
                 QJsonObject({{"GITHUB_TOKEN", "${{ secrets.GITHUB_TOKEN }}"}}));
        // The script inside is the project's own file, as it is; Actions would fill in "${{ }}".
        const QString run = step.value("run").toString();
        QVERIFY(run.contains(ExpiryWorkflow::script()));
        QVERIFY(!ExpiryWorkflow::script().contains(QStringLiteral("${{")));
        QVERIFY(run.startsWith(QStringLiteral("python3 - <<'")));
        QCOMPARE(ExpiryWorkflow::versionOf(text), ExpiryWorkflow::version);
    }

    void deletesExactlyTheSharesWhoseTimeIsUp()
    {
        const QDateTime past = QDateTime::currentDateTimeUtc().addSecs(-3600);
        const QDateTime future = QDateTime::currentDateTimeUtc().addDays(1);
        const UploadedShare expiredFile = share(false, past, QStringLiteral("expired.zip"));
        const UploadedShare laterFile = share(false, future, QStringLiteral("later.zip"));
        const UploadedShare neverFile = share(false, std::nullopt, QStringLiteral("never.zip"));
        const UploadedShare goneFile = share(false, past, QStringLiteral("gone.zip"));
        const UploadedShare expiredAsset = share(true, past, QStringLiteral("expired-asset.zip"));
        const UploadedShare laterAsset = share(true, future, QStringLiteral("later-asset.zip"));
        const UploadedShare neverAsset = share(true, std::nullopt, QStringLiteral("never-asset.zip"));
        uploadAsset(expiredAsset.releaseId, QStringLiteral("notes.txt"),
                    QStringLiteral("Notes for the release"));
        // A file deleted behind the manifest's back, and an entry that names no share of Velmo's.
        const QJsonObject sha{{"message", "by hand"}, {"sha", goneFile.blobSha}};
        QCOMPARE(api("DELETE", "/repos/" + kRepository.toUtf8() + "/contents/" + goneFile.path.toUtf8(),
                     QJsonDocument(sha).toJson())
                     .status,
                 200);
        QCOMPARE(api("PUT", "/repos/" + kRepository.toUtf8() + "/contents/README.md",
                     "{\"message\":\"m\",\"content\":\"" + QByteArray("read me").toBase64() + "\"}")
                     .status,
                 201);
        {
            const GithubApi api(m_fixture->settings());
            QVERIFY(!runToEnd(ExpiryManifest::add(&api, kOwner, kRepo, QStringLiteral("README.md"), past,
                                                  QStringLiteral("date")))
                         ->failure);
        }
        QCOMPARE(manifest().size(), 4);
        server().clearRequests();

        const StepRun run = runStep();
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));

        struct Expected
        {
            const char *what;
            bool present;
            bool stays;
        };
        const Expected table[] = {
            {"expired committed file", committed(expiredFile.path), false},
            {"committed file not yet due", committed(laterFile.path), true},
            {"committed file that never expires", committed(neverFile.path), true},
            {"README named in the manifest", committed(QStringLiteral("README.md")), true},
            {"expired asset", hasAsset(expiredAsset.assetName), false},
            {"asset not yet due", hasAsset(laterAsset.assetName), true},
            {"asset that never expires (no label)", hasAsset(neverAsset.assetName), true},
            {"asset with a label of someone else's", hasAsset(QStringLiteral("notes.txt")), true},
        };
        for (const Expected &row : table)
            QVERIFY2(row.present == row.stays, row.what);
        // Only the two were asked to go; the gone file was found gone, not deleted.
        QCOMPARE(requests("DELETE", ""), 2);
        QCOMPARE(requests("DELETE", goneFile.path.section(u'/', 0, 0).toUtf8()), 0);
        // The manifest lists what is left to expire, sorted; what Velmo did not make stays untouched.
        QStringList left{QStringLiteral("README.md ") + ExpiryManifest::timeText(past),
                         laterFile.path + u' ' + ExpiryManifest::timeText(future)};
        std::sort(left.begin(), left.end());
        QCOMPARE(manifest(), left);
        QCOMPARE(server().assetLabel(kOwner, kRepo, laterAsset.assetName),
                 QStringLiteral("expires=") + ExpiryManifest::timeText(future));
        QCOMPARE(server().assetLabel(kOwner, kRepo, neverAsset.assetName), QString());

        // The log says what went, and the delete is committed in the upload's style.
        QVERIFY2(run.output.contains(QStringLiteral("Deleted ") + expiredFile.path), qPrintable(run.output));
        QVERIFY(run.output.contains(QStringLiteral("Deleted release asset ") + expiredAsset.assetName));
        QVERIFY(run.output.contains(QStringLiteral("Already gone: ") + goneFile.path));
        QVERIFY(run.output.contains(QStringLiteral("Left alone: 'README.md'")));
        QVERIFY(run.output.contains(QStringLiteral("Deleted 1 committed shares and 1 release assets")));
        for (const StandInRequest &request : server().requestsTo(StandInServer::Service::GitHub)) {
            if (request.method == "DELETE" && request.path.contains("/contents/")) {
                const QString message =
                    QJsonDocument::fromJson(request.body).object().value("message").toString();
                QVERIFY2(message.startsWith(QStringLiteral(u"\U0001F5D1\uFE0F -> 'expired.zip' | ")),
                         qPrintable(message));
            }
        }

        // A second run finds nothing more to do and writes nothing.
        server().clearRequests();
        const StepRun again = runStep();
        QCOMPARE(again.exitCode, 0);
        QCOMPARE(requests("DELETE", ""), 0);
        QCOMPARE(requests("PUT", ""), 0);
    }

    void meetsABusyLimitingOrRefusingGitHub_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("fileGoes");
        QTest::addColumn<bool>("assetGoes");
        QTest::addColumn<QString>("said");

        const QString contents = QStringLiteral("/repos/velmo-demo/shared-files/contents/");
        QTest::newRow("GitHub busy once (503)")
            << "status=503&times=1" << 0 << true << true << "asking again";
        QTest::newRow("the connection dropped once")
            << "close=1&times=1" << 0 << true << true << "could not be reached";
        QTest::newRow("rate limit with Retry-After")
            << "status=403&rate-limit=1&retry-after=1&times=1" << 0 << true << true << "asking again in 1 s";
        QTest::newRow("rate limit for an hour: the next run goes on")
            << "status=403&rate-limit=1&times=1" << 1 << true << false << "rate limit";
        QTest::newRow("the file's delete refused")
            << "status=403&message=Resource%20not%20accessible&request=DELETE%20" + contents << 1 << false
            << true << "deleting ";
        QTest::newRow("the asset already gone")
            << "status=404&request=DELETE%20/repos/velmo-demo/shared-files/releases/assets/" << 0 << true
            << true << "Already gone: release asset";
        QTest::newRow("the manifest written meanwhile (409)")
            << "status=409&times=1&request=PUT%20" + contents + ".velmo" << 0 << true << true
            << "now lists 0";
    }

    void meetsABusyLimitingOrRefusingGitHub()
    {
        QFETCH(QString, fault);
        QFETCH(int, exitCode);
        QFETCH(bool, fileGoes);
        QFETCH(bool, assetGoes);
        QFETCH(QString, said);

        const QDateTime past = QDateTime::currentDateTimeUtc().addSecs(-60);
        const UploadedShare file = share(false, past, QStringLiteral("file.zip"));
        const UploadedShare asset = share(true, past, QStringLiteral("asset.zip"));
        QString problem;
        const auto played = StandInFault::fromQuery(QUrlQuery(fault), &problem);
        QVERIFY2(played, qPrintable(problem));
        server().setFault(StandInServer::Service::GitHub, *played);

        const StepRun run = runStep();
        server().clearFaults();
        QVERIFY2(run.exitCode == exitCode, qPrintable(run.output));
        QVERIFY2(run.output.contains(said), qPrintable(run.output));
        QCOMPARE(!committed(file.path), fileGoes);
        // The asset was "already gone" only by the fault's word: it is still stored.
        if (!fault.contains(QStringLiteral("status=404")))
            QCOMPARE(!hasAsset(asset.assetName), assetGoes);
        // The manifest lists the file exactly while it is there.
        QCOMPARE(manifest(),
                 fileGoes ? QStringList() : QStringList({file.path + u' ' + ExpiryManifest::timeText(past)}));
        QVERIFY(!run.output.contains(m_fixture->options().token));
    }

    void followsTheAssetListsPages()
    {
        const UploadedShare first =
            share(true, QDateTime::currentDateTimeUtc().addDays(1), QStringLiteral("first.zip"));
        for (int i = 0; i < 100; ++i)
            uploadAsset(first.releaseId, QStringLiteral("later-%1.zip").arg(i),
                        QStringLiteral("expires=") + timeIn(86400));
        uploadAsset(first.releaseId, QStringLiteral("last.zip"), QStringLiteral("expires=") + timeIn(-60));
        server().clearRequests();

        const StepRun run = runStep();
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        QVERIFY(!hasAsset(QStringLiteral("last.zip")));
        QCOMPARE(server().storedAssets().size(), 101);
        bool secondPage = false;
        for (const StandInRequest &request : server().requestsTo(StandInServer::Service::GitHub))
            secondPage = secondPage || (request.path.endsWith("/assets") && request.query.contains("page=2"));
        QVERIFY(secondPage);
    }
};

QTEST_MAIN(TestExpiryScript)
#include "tst_expiry_script.moc"
