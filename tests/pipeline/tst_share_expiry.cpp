// SPDX-License-Identifier: MIT
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <memory>

#include "quick_support/driven_expiry_clock.h"
#include "services/expiry_service.h"
#include "services/history_file.h"
#include "services/history_service.h"
#include "support/release_asset_share.h"
#include "support/share_fixture.h"
#include "support/test_http.h"

using namespace std::chrono_literals;
using testing::httpRequest;
using testing::runToEnd;
using testing::ShareFixture;

namespace {

//! 08:00 UTC on 31 December 2026: what the expiry's clock says when a case begins.
const QDateTime kStart(QDate(2026, 12, 31), QTime(8, 0), Qt::UTC);

} // namespace

//! The lifetime of shares against the stand-in, on a clock the test moves: when each share
//! expires, deleted no sooner and no later through the history's own delete, what came due before
//! the start deleted at once, a failed deletion tried again later and later with its reason kept.
class TestShareExpiry final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ShareFixture> m_fixture;
    std::unique_ptr<quick_support::DrivenExpiryClock> m_clock;

    [[nodiscard]] ExpiryService &expiry() { return locator().get<ExpiryService>(); }
    [[nodiscard]] HistoryService &history() { return locator().get<HistoryService>(); }
    [[nodiscard]] StandInServer &server() { return m_fixture->server(); }

    //! A file committed to the repository as a share leaves it, and its entry, expiring `in` from now.
    HistoryEntry committed(const QString &name, std::optional<std::chrono::seconds> in)
    {
        const QByteArray path = "/repos/velmo-demo/shared-files/contents/Fo1der/" + name.toUtf8();
        const QByteArray body = "{\"message\":\"m\",\"content\":\"" + name.toUtf8().toBase64() + "\"}";
        const QJsonObject content =
            QJsonDocument::fromJson(api("PUT", path, body).body).object().value("content").toObject();
        HistoryEntry entry;
        entry.sharedAt = m_clock->now();
        entry.firstFileName = name;
        entry.archiveName = name;
        entry.share.owner = QStringLiteral("velmo-demo");
        entry.share.repo = QStringLiteral("shared-files");
        entry.share.path = content.value("path").toString();
        entry.share.blobSha = content.value("sha").toString();
        entry.share.downloadUrl = content.value("download_url").toString();
        entry.share.link = entry.share.downloadUrl;
        return expiring(entry, in);
    }

    HistoryEntry expiring(HistoryEntry entry, std::optional<std::chrono::seconds> in)
    {
        if (in)
            entry.expiresAt = m_clock->now().addSecs(in->count());
        entry.share.expiresAt = entry.expiresAt;
        return entry;
    }

    testing::HttpResult api(const QByteArray &method, const QByteArray &path, const QByteArray &body = {})
    {
        return httpRequest(
            method, QUrl::fromEncoded(server().origin().toEncoded() + path, QUrl::StrictMode), body,
            {{"User-Agent", "test"}, {"Authorization", "token " + m_fixture->options().token.toUtf8()}});
    }

    //! The DELETE requests that reached the stand-in, their paths in order.
    [[nodiscard]] QStringList deletes() const
    {
        QStringList paths;
        for (const auto &request : m_fixture->server().requests()) {
            if (request.method == "DELETE")
                paths << QString::fromUtf8(request.path);
        }
        return paths;
    }

    [[nodiscard]] std::optional<HistoryEntry> kept(const QString &key) { return history().entry(key); }

    //! Waits until no deletion is under way for `key`.
    [[nodiscard]] bool settled(const QString &key)
    {
        return QTest::qWaitFor([&] { return !expiry().deleting(key); }, 20000);
    }

private slots:
    void init()
    {
        m_fixture = std::make_unique<ShareFixture>();
        m_clock = std::make_unique<quick_support::DrivenExpiryClock>(kStart);
        expiry().setClock(m_clock->handle());
        (void)m_fixture->github();
    }

    void cleanup()
    {
        m_fixture.reset();
        m_clock.reset();
    }

    void aShareRecordsWhenItExpires_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<qint64>("seconds");

        QTest::newRow("the default: 15 hours") << QString() << QString() << qint64(15 * 3600);
        QTest::newRow("the setting") << "SHARE_LIFETIME=30m" << QString() << qint64(30 * 60);
        QTest::newRow("the setting never") << "SHARE_LIFETIME=NEVER" << QString() << qint64(-1);
        QTest::newRow("chosen over the setting") << "SHARE_LIFETIME=7d"
                                                 << "1m" << qint64(60);
        QTest::newRow("never chosen over the setting") << "SHARE_LIFETIME=30m"
                                                       << "never" << qint64(-1);
    }

    void aShareRecordsWhenItExpires()
    {
        QFETCH(QString, setting);
        QFETCH(QString, chosen);
        QFETCH(qint64, seconds);
        m_fixture->setSettingsText(m_fixture->settingsText() + setting + u'\n');
        locator().renew<GithubService>();
        FileService &files = m_fixture->files();
        if (!chosen.isEmpty())
            files.setLifetime(ShareLifetime::parse(chosen));

        const auto outcome = runToEnd(
            files.getLinkFromDroppedFiles({QUrl::fromLocalFile(m_fixture->writeFile("a.txt", "a"))}));
        QVERIFY2(!outcome->failure, qPrintable(testing::failureText(outcome->failure)));

        const HistoryEntry entry = history().entries().first();
        const std::optional<QDateTime> expected =
            seconds < 0 ? std::nullopt : std::optional(kStart.addSecs(seconds));
        QCOMPARE(entry.expiresAt, expected);
        QCOMPARE(entry.share.expiresAt, expected);
        QCOMPARE(entry.sharedAt, kStart);
        // What the notice tells of the share on screen.
        QCOMPARE(files.state().expires(), seconds >= 0);
        history().waitForSaved();
        QFile file(m_fixture->historyPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(HistoryFile::decode(file.readAll()).first().expiresAt, expected);
    }

    void deletesEachKindOnTimeNoSooner_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("committed file") << "contents";
        QTest::newRow("release asset") << "asset";
        QTest::newRow("already gone from GitHub") << "gone";
    }

    void deletesEachKindOnTimeNoSooner()
    {
        QFETCH(QString, kind);
        const HistoryEntry entry =
            kind == u"asset"
                ? expiring(testing::releaseAssetShare(
                               server(), m_fixture->options().token, QStringLiteral("velmo-demo"),
                               QStringLiteral("shared-files"), QStringLiteral("big.iso")),
                           60s)
                : committed(QStringLiteral("report.zip"), 60s);
        if (kind == u"gone") {
            QCOMPARE(api("DELETE", "/repos/velmo-demo/shared-files/contents/" + entry.share.path.toUtf8(),
                         "{\"message\":\"m\",\"sha\":\"" + entry.share.blobSha.toUtf8() + "\"}")
                         .status,
                     200);
        }
        history().record(entry);
        expiry().start();
        server().clearRequests();

        m_clock->advance(59s);
        QTest::qWait(50);
        QVERIFY(deletes().isEmpty());
        QVERIFY(!kept(entry.key())->deletedAt);
        QCOMPARE(httpRequest("GET", QUrl(entry.share.downloadUrl)).status, kind == u"gone" ? 404 : 200);

        m_clock->advance(1s);
        QVERIFY(expiry().deleting(entry.key()));
        QVERIFY(settled(entry.key()));
        QCOMPARE(deletes().size(), 1);
        QCOMPARE(deletes().first(), kind == u"asset"
                                        ? "/repos/velmo-demo/shared-files/releases/assets/" +
                                              QString::number(entry.share.assetId)
                                        : "/repos/velmo-demo/shared-files/contents/Fo1der/report.zip");
        QCOMPARE(httpRequest("GET", QUrl(entry.share.downloadUrl)).status, 404);
        QVERIFY(server().storedPaths().isEmpty() && server().storedAssets().isEmpty());
        // Kept in the history, marked as deleted when it was, with nothing to tell.
        QCOMPARE(kept(entry.key())->deletedAt, kStart.addSecs(60));
        QCOMPARE(expiry().problem(entry.key()), QString());
        history().waitForSaved();
        QFile file(m_fixture->historyPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("\"deletedAt\": \"2026-12-31T08:01:00Z\""));

        // Nothing more is asked of GitHub for it.
        m_clock->advance(std::chrono::hours(48));
        QTest::qWait(50);
        QCOMPARE(deletes().size(), 1);
        QVERIFY(!m_clock->waiting());
    }

    void whatCameDueBeforeTheStartGoesAtTheStart()
    {
        const HistoryEntry due = committed(QStringLiteral("due.zip"), -3600s);
        const HistoryEntry later = committed(QStringLiteral("later.zip"), 7200s);
        const HistoryEntry never = committed(QStringLiteral("never.zip"), std::nullopt);
        HistoryEntry gone = committed(QStringLiteral("gone.zip"), -7200s);
        gone.deletedAt = kStart.addSecs(-7000);
        for (const HistoryEntry &entry : {gone, never, later, due})
            history().record(entry);
        server().clearRequests();

        // Nothing happens before the start.
        m_clock->advance(1s);
        QTest::qWait(50);
        QVERIFY(deletes().isEmpty());

        expiry().start();
        QVERIFY(settled(due.key()));
        QCOMPARE(deletes(), QStringList({"/repos/velmo-demo/shared-files/contents/Fo1der/due.zip"}));
        QVERIFY(kept(due.key())->deletedAt);
        QVERIFY(!kept(later.key())->deletedAt && !kept(never.key())->deletedAt);
        QCOMPARE(server().storedPaths().size(), 3);
        // Awake for the next one, and told within a minute meanwhile.
        QVERIFY(m_clock->waiting());
        QCOMPARE(m_clock->wakeTime(), m_clock->now().addSecs(60));
    }

    void aFailedDeletionIsTriedAgainLaterAndLaterWithItsReason()
    {
        const HistoryEntry entry = committed(QStringLiteral("stuck.zip"), 0s);
        history().record(entry);
        StandInFault fault;
        fault.requestFilter = "DELETE ";
        fault.status = 502;
        fault.times = 2;
        server().setFault(StandInServer::Service::GitHub, fault);
        server().clearRequests();
        QSignalSpy told(&expiry(), &ExpiryService::problemChanged);

        expiry().start();
        QVERIFY(settled(entry.key()));
        QCOMPARE(deletes().size(), 1);
        QCOMPARE(expiry().problem(entry.key()),
                 QStringLiteral("GitHub is having trouble (502): try again in a while."));
        QCOMPARE(told.size(), 1);
        QVERIFY(!kept(entry.key())->deletedAt);

        // One minute after the first failure, then five after the second.
        m_clock->advance(59s);
        QTest::qWait(50);
        QCOMPARE(deletes().size(), 1);
        m_clock->advance(1s);
        QVERIFY(settled(entry.key()));
        QCOMPARE(deletes().size(), 2);
        QVERIFY(!expiry().problem(entry.key()).isEmpty());

        m_clock->advance(4min + 59s);
        QTest::qWait(50);
        QCOMPARE(deletes().size(), 2);
        m_clock->advance(1s);
        QVERIFY(settled(entry.key()));
        QCOMPARE(deletes().size(), 3);
        QCOMPARE(expiry().problem(entry.key()), QString());
        QVERIFY(kept(entry.key())->deletedAt);
        QVERIFY(server().storedPaths().isEmpty());
        QCOMPARE(told.size(), 3);
    }

    void newSettingsTryAFailedDeletionAtOnce()
    {
        const HistoryEntry entry = committed(QStringLiteral("refused.zip"), 0s);
        history().record(entry);
        const QString token = m_fixture->options().token;
        server().setToken(QStringLiteral("ghp_aTokenVelmoDoesNotHave1"));
        expiry().start();
        QVERIFY(settled(entry.key()));
        QVERIFY2(expiry().problem(entry.key()).startsWith("GitHub does not accept the token"),
                 qPrintable(expiry().problem(entry.key())));

        server().setToken(token);
        expiry().retryNow();
        QVERIFY(settled(entry.key()));
        QCOMPARE(expiry().problem(entry.key()), QString());
        QVERIFY(kept(entry.key())->deletedAt);
    }
};

QTEST_MAIN(TestShareExpiry)
#include "tst_share_expiry.moc"
