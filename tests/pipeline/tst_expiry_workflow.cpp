// SPDX-License-Identifier: MIT
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "services/expiry_manifest.h"
#include "services/expiry_workflow.h"
#include "services/github_service.h"
#include "stand_in_repository.h"
#include "support/share_fixture.h"
#include "support/test_http.h"

Q_DECLARE_METATYPE(StandInRepository)
Q_DECLARE_METATYPE(ExpiryWorkflow::Outcome)

using testing::httpRequest;
using testing::runToEnd;
using testing::ShareFixture;
using Outcome = ExpiryWorkflow::Outcome;

namespace {

const QString kOwner = QStringLiteral("velmo-demo");
const QString kRepo = QStringLiteral("shared-files");
const QString kRepository = kOwner + u'/' + kRepo;
const QString kDate = QStringLiteral("03-03-2024 02:05:09");

} // namespace

//! Velmo's side of deleting expired shares while it is closed, against the stand-in: its workflow
//! put into the repository once and again only for a newer version, a refused write named by the
//! permission it takes, a paused workflow enabled again (or how to), the check that writes nothing
//! and says what it can tell; and each share that expires told to the workflow: a release asset by
//! its label, a committed file by the manifest, which Velmo also keeps when it deletes a file.
class TestExpiryWorkflow final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ShareFixture> m_fixture;

    [[nodiscard]] StandInServer &server() { return m_fixture->server(); }

    //! Settings pointing at the stand-in with `more` lines.
    [[nodiscard]] Settings settings(const QString &more = QString()) const
    {
        return Settings::fromText(m_fixture->settingsText() + more);
    }

    ExpiryWorkflow::Report place()
    {
        const auto report = runToEnd(ExpiryWorkflow::place(settings(), kDate));
        return report->value.value_or(ExpiryWorkflow::Report{Outcome::Bad, QStringLiteral("<did not end>")});
    }

    ExpiryWorkflow::Report check()
    {
        const auto report = runToEnd(ExpiryWorkflow::check(settings()));
        return report->value.value_or(ExpiryWorkflow::Report{Outcome::Bad, QStringLiteral("<did not end>")});
    }

    [[nodiscard]] std::optional<QString> workflowInRepository()
    {
        const auto bytes = server().storedFile(kOwner, kRepo, ExpiryWorkflow::path);
        return bytes ? std::optional(QString::fromUtf8(*bytes)) : std::nullopt;
    }

    //! The requests of `method` whose path contains `part`, and their bodies.
    [[nodiscard]] QList<StandInRequest> requests(const QByteArray &method, const QByteArray &part = {})
    {
        QList<StandInRequest> found;
        for (const StandInRequest &request : server().requestsTo(StandInServer::Service::GitHub)) {
            if (request.method == method && request.path.contains(part))
                found << request;
        }
        return found;
    }

    //! Commits `text` as the workflow file by hand, over what is there.
    void commitWorkflowByHand(const QString &text)
    {
        const QByteArray path =
            "/repos/" + kRepository.toUtf8() + "/contents/.github/workflows/velmo-expire.yml";
        const QList<QPair<QByteArray, QByteArray>> headers{
            {"User-Agent", "test"}, {"Authorization", "token " + m_fixture->options().token.toUtf8()}};
        const QUrl url = QUrl::fromEncoded(server().origin().toEncoded() + path);
        const QString sha = QJsonDocument::fromJson(httpRequest("GET", url, {}, headers).body)
                                .object()
                                .value("sha")
                                .toString();
        QJsonObject body{{"message", "by hand"}, {"content", QString::fromLatin1(text.toUtf8().toBase64())}};
        if (!sha.isEmpty())
            body.insert("sha", sha);
        QVERIFY(httpRequest("PUT", url, QJsonDocument(body).toJson(), headers).status / 100 == 2);
    }

    //! The manifest's entries as "path expiresAt", "<none>" when there is no manifest.
    QStringList manifest()
    {
        const auto bytes = server().storedFile(kOwner, kRepo, ExpiryManifest::path);
        if (!bytes)
            return {QStringLiteral("<none>")};
        QStringList entries;
        const QJsonObject object = QJsonDocument::fromJson(*bytes).object();
        if (object.value("version").toInt() != 1)
            return {QStringLiteral("<not version 1>")};
        for (const QJsonValue &entry : object.value("files").toArray())
            entries << entry["path"].toString() + u' ' + entry["expiresAt"].toString();
        return entries;
    }

    UploadedShare upload(GithubService &github, const QString &name, std::optional<QDateTime> expiresAt)
    {
        const QString archive = m_fixture->writeFile(name, "bytes of " + name.toUtf8());
        const auto uploaded = runToEnd(github.uploadFileAnonymous(archive, nullptr, expiresAt));
        if (!uploaded->value)
            qFatal("the share failed: %s", qPrintable(testing::failureText(uploaded->failure)));
        return *uploaded->value;
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<ShareFixture>();
        server().clearRequests();
    }

    void cleanup() { m_fixture.reset(); }

    void placedOnceAndAgainOnlyForANewerVersion()
    {
        const QString ours = ExpiryWorkflow::text(kRepository);
        ExpiryWorkflow::Report report = place();
        QCOMPARE(report.outcome, Outcome::Good);
        QVERIFY2(report.text.contains(QStringLiteral("About every hour")), qPrintable(report.text));
        QCOMPARE(workflowInRepository(), ours);
        const QList<StandInRequest> puts = requests("PUT", "/contents/");
        QCOMPARE(puts.size(), 1);
        const QString message =
            QJsonDocument::fromJson(puts.first().body).object().value("message").toString();
        QVERIFY2(message.startsWith(QStringLiteral(u"\u23F3 -> 'velmo-expire.yml' | ") + kDate +
                                    QStringLiteral("\n\n")),
                 qPrintable(message));
        QVERIFY(message.contains(QStringLiteral("even while Velmo is closed")));

        // In place: nothing is written again.
        server().clearRequests();
        QCOMPARE(place().outcome, Outcome::Good);
        QCOMPARE(requests("PUT").size(), 0);

        // An older Velmo's version is replaced; a newer Velmo's is left.
        QString older = ours;
        older.replace(QStringLiteral("# velmo-expire-version: 1"),
                      QStringLiteral("# velmo-expire-version: 0"));
        older.replace(QStringLiteral("timeout-minutes: 15"), QStringLiteral("timeout-minutes: 5"));
        commitWorkflowByHand(older);
        QCOMPARE(place().outcome, Outcome::Good);
        QCOMPARE(workflowInRepository(), ours);
        QString newer = ours;
        newer.replace(QStringLiteral("# velmo-expire-version: 1"),
                      QStringLiteral("# velmo-expire-version: 9"));
        commitWorkflowByHand(newer);
        server().clearRequests();
        QCOMPARE(place().outcome, Outcome::Good);
        QCOMPARE(requests("PUT").size(), 0);
        QCOMPARE(workflowInRepository(), newer);
    }

    void aRefusedWriteNamesWhatTheTokenNeeds_data()
    {
        QTest::addColumn<StandInRepository>("looks");
        QTest::addColumn<QStringList>("classicScopes");
        QTest::addColumn<QString>("words");

        StandInRepository noWorkflows;
        noWorkflows.canWriteWorkflows = false;
        QTest::newRow("fine-grained without Workflows")
            << noWorkflows << QStringList() << QStringLiteral("\u201cWorkflows: read and write\u201d");
        QTest::newRow("classic without the workflow scope")
            << StandInRepository{} << QStringList({"repo"}) << QStringLiteral("the workflow scope");
        QTest::newRow("a token that may only read")
            << StandInRepository{false, false, false} << QStringList() << QStringLiteral("cannot write to");
    }

    void aRefusedWriteNamesWhatTheTokenNeeds()
    {
        QFETCH(StandInRepository, looks);
        QFETCH(QStringList, classicScopes);
        QFETCH(QString, words);
        server().addRepository(kOwner, kRepo, looks);
        if (!classicScopes.isEmpty())
            server().setClassicScopes(classicScopes);
        const ExpiryWorkflow::Report report = place();
        QCOMPARE(report.outcome, Outcome::Bad);
        QVERIFY2(report.text.contains(words), qPrintable(report.text));
        QVERIFY(report.text.contains(kRepository));
        QVERIFY(!workflowInRepository());
    }

    void aPausedWorkflowIsEnabledAgainOrToldHow_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("mayEnable");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("words");

        QTest::newRow("paused by GitHub: enabled again")
            << "disabled_inactivity" << true << Outcome::Good << "active"
            << "enabled it again";
        QTest::newRow("paused, and the token may not enable it")
            << "disabled_inactivity" << false << Outcome::Warning << "disabled_inactivity"
            << "enable it on the repository's Actions tab";
        QTest::newRow("disabled by a person: left so")
            << "disabled_manually" << true << Outcome::Warning << "disabled_manually"
            << "Someone disabled";
    }

    void aPausedWorkflowIsEnabledAgainOrToldHow()
    {
        QFETCH(QString, state);
        QFETCH(bool, mayEnable);
        QFETCH(Outcome, outcome);
        QFETCH(QString, after);
        QFETCH(QString, words);
        QCOMPARE(place().outcome, Outcome::Good);
        StandInRepository looks;
        looks.canWriteActions = mayEnable;
        server().addRepository(kOwner, kRepo, looks);
        server().setWorkflowState(kOwner, kRepo, ExpiryWorkflow::fileName, state);

        const ExpiryWorkflow::Report report = place();
        QCOMPARE(report.outcome, outcome);
        QVERIFY2(report.text.contains(words), qPrintable(report.text));
        QCOMPARE(server().workflowState(kOwner, kRepo, ExpiryWorkflow::fileName), after);
    }

    void checkWritesNothingAndSaysWhatItCanTell_data()
    {
        QTest::addColumn<std::optional<QStringList>>("classicScopes");
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<QString>("state");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("words");

        const std::optional<QStringList> fineGrained;
        QTest::newRow("classic with the workflow scope")
            << std::optional(QStringList{"repo", "workflow"}) << false << "active" << Outcome::Good
            << "scopes include workflow";
        QTest::newRow("classic without it") << std::optional(QStringList{"repo"}) << false << "active"
                                            << Outcome::Bad << "without the workflow scope";
        QTest::newRow("classic without it, the workflow in place")
            << std::optional(QStringList{"repo"}) << true << "active" << Outcome::Warning
            << "would refuse a newer version";
        QTest::newRow("fine-grained, nothing in place yet")
            << fineGrained << false << "active" << Outcome::Warning
            << "does not tell what a fine-grained token";
        QTest::newRow("fine-grained, in place already")
            << fineGrained << true << "active" << Outcome::Good << "nothing needs writing";
        QTest::newRow("in place, but paused by GitHub")
            << fineGrained << true << "disabled_inactivity" << Outcome::Warning << "Save enables it again";
    }

    void checkWritesNothingAndSaysWhatItCanTell()
    {
        QFETCH(std::optional<QStringList>, classicScopes);
        QFETCH(bool, inPlace);
        QFETCH(QString, state);
        QFETCH(Outcome, outcome);
        QFETCH(QString, words);
        if (inPlace)
            QCOMPARE(place().outcome, Outcome::Good);
        server().setWorkflowState(kOwner, kRepo, ExpiryWorkflow::fileName, state);
        server().setClassicScopes(classicScopes);
        server().clearRequests();

        const ExpiryWorkflow::Report report = check();
        QCOMPARE(report.outcome, outcome);
        QVERIFY2(report.text.contains(words), qPrintable(report.text));
        QCOMPARE(requests("PUT").size() + requests("DELETE").size() + requests("POST").size(), 0);
        QCOMPARE(workflowInRepository().has_value(), inPlace);
    }

    void takenOutWhenTurnedOff()
    {
        QCOMPARE(place().outcome, Outcome::Good);
        auto report = runToEnd(ExpiryWorkflow::remove(settings(), kDate));
        QCOMPARE(report->value->outcome, Outcome::Good);
        QVERIFY(!workflowInRepository());
        QVERIFY(report->value->text.contains(QStringLiteral("only while Velmo runs")));
        // Nothing there: nothing to do.
        report = runToEnd(ExpiryWorkflow::remove(settings(), kDate));
        QCOMPARE(report->value->outcome, Outcome::Good);
    }

    void eachShareThatExpiresIsToldToTheWorkflow_data()
    {
        QTest::addColumn<bool>("asAsset");
        QTest::addColumn<bool>("workflowOn");
        QTest::addColumn<bool>("expires");
        QTest::addColumn<bool>("told");

        QTest::newRow("asset that expires, workflow on: labelled") << true << true << true << true;
        QTest::newRow("asset that never expires: no label") << true << true << false << false;
        QTest::newRow("asset, workflow off: no label") << true << false << true << false;
        QTest::newRow("file that expires, workflow on: in the manifest") << false << true << true << true;
        QTest::newRow("file that never expires: no manifest") << false << true << false << false;
        QTest::newRow("file, workflow off: no manifest") << false << false << true << false;
    }

    void eachShareThatExpiresIsToldToTheWorkflow()
    {
        QFETCH(bool, asAsset);
        QFETCH(bool, workflowOn);
        QFETCH(bool, expires);
        QFETCH(bool, told);
        const QDateTime at(QDate(2026, 12, 31), QTime(8, 0), Qt::UTC);
        m_fixture->setSettingsText(m_fixture->settingsText() +
                                   (workflowOn ? QStringLiteral("EXPIRY_WORKFLOW=on\n") : QString()) +
                                   (asAsset ? QStringLiteral("GITHUB_CONTENTS_MAX_MB=0\n") : QString()));
        const UploadedShare share = upload(m_fixture->github(), QStringLiteral("report.zip"),
                                           expires ? std::optional(at) : std::nullopt);
        QCOMPARE(share.expiresAt.has_value(), expires);
        if (asAsset) {
            QCOMPARE(server().assetLabel(kOwner, kRepo, share.assetName),
                     told ? QStringLiteral("expires=2026-12-31T08:00:00Z") : QString());
            QCOMPARE(manifest(), QStringList({QStringLiteral("<none>")}));
        } else {
            QCOMPARE(manifest(), told ? QStringList({share.path + QStringLiteral(" 2026-12-31T08:00:00Z")})
                                      : QStringList({QStringLiteral("<none>")}));
        }
    }

    void theManifestStaysWholeAcrossOverlappingSharesConflictsAndDeletes()
    {
        m_fixture->setSettingsText(m_fixture->settingsText() + QStringLiteral("EXPIRY_WORKFLOW=on\n"));
        GithubService &github = m_fixture->github();
        const QDateTime early(QDate(2026, 1, 1), QTime(9, 30), Qt::UTC);
        const QDateTime late(QDate(2026, 6, 1), QTime(0, 0, 1), Qt::UTC);
        // Two shares at once: each manifest write starts from the one before it.
        const auto first = testing::start(
            github.uploadFileAnonymous(m_fixture->writeFile(QStringLiteral("a.zip"), "a"), nullptr, late));
        const auto second = testing::start(
            github.uploadFileAnonymous(m_fixture->writeFile(QStringLiteral("b.zip"), "b"), nullptr, early));
        QTRY_VERIFY_WITH_TIMEOUT(first->finished && second->finished, 30000);
        QVERIFY(first->value && second->value);
        QStringList both{first->value->path + QStringLiteral(" 2026-06-01T00:00:01Z"),
                         second->value->path + QStringLiteral(" 2026-01-01T09:30:00Z")};
        std::sort(both.begin(), both.end());
        QCOMPARE(manifest(), both);

        // Written meanwhile by someone else (the workflow): read again, nothing lost.
        StandInFault conflict;
        conflict.status = 409;
        conflict.requestFilter = "PUT /repos/velmo-demo/shared-files/contents/.velmo/";
        conflict.times = 1;
        server().setFault(StandInServer::Service::GitHub, conflict);
        const UploadedShare third = upload(github, QStringLiteral("c.zip"), early);
        server().clearFaults();
        QCOMPARE(manifest().size(), 3);
        QVERIFY(manifest().contains(third.path + QStringLiteral(" 2026-01-01T09:30:00Z")));

        // Deleted by Velmo: taken off the list, the others kept.
        QVERIFY(!runToEnd(github.deleteShare(*first->value))->failure);
        QVERIFY(!server().storedFile(kOwner, kRepo, first->value->path));
        QCOMPARE(manifest().size(), 2);
        QVERIFY(!manifest().join(u' ').contains(first->value->path));
    }
};

QTEST_MAIN(TestExpiryWorkflow)
#include "tst_expiry_workflow.moc"
