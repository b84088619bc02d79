// SPDX-License-Identifier: MIT
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QUrlQuery>

#include "services/github_service.h"
#include "services/history_service.h"
#include "services/sealed_format.h"
#include "services/sealed_page.h"
#include "support/share_fixture.h"

using testing::ShareFixture;

Q_DECLARE_METATYPE(StandInRepository)

namespace {

//! A sealed link taken apart: the address before the fragment, the asset's id and the key.
struct SealedLink
{
    QString address;
    qint64 assetId = 0;
    QString keyText;
    QByteArray key;
};

std::optional<SealedLink> parse(const QString &link)
{
    const qsizetype hash = link.indexOf(u'#');
    if (hash < 0)
        return std::nullopt;
    const QString fragment = link.mid(hash + 1);
    const qsizetype dot = fragment.indexOf(u'.');
    SealedLink parsed{link.left(hash), fragment.left(dot).toLongLong(), fragment.mid(dot + 1), {}};
    const auto key = sealed::keyFromText(parsed.keyText);
    if (dot < 0 || parsed.assetId <= 0 || !key)
        return std::nullopt;
    parsed.key = *key;
    return parsed;
}

//! Whether the key shows anywhere in a request: its line, its headers, its body; as text, percent-
//! encoded, or as its bytes.
bool carriesKey(const StandInRequest &request, const SealedLink &link)
{
    const QByteArray text = link.keyText.toLatin1();
    const QList<QByteArray> forms{text, QUrl::toPercentEncoding(link.keyText), link.key, link.key.toHex(),
                                  link.key.toBase64()};
    QByteArray everything = request.method + ' ' + request.path + '?' + request.query + '\n';
    for (const auto &[name, value] : request.headers)
        everything += name + ": " + value + '\n';
    everything += request.body;
    for (const QByteArray &form : forms) {
        if (everything.contains(form))
            return true;
    }
    return false;
}

} // namespace

//! A sealed share against the stand-in, through the flow the screen drives: the asset holds only
//! ciphertext that the link's key opens, the key reaches no server and no log line, the history
//! keeps it only when asked, and the page is published to the repository's Pages site once.
class TestSealedShare final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ShareFixture> m_fixture;

    void init() { m_fixture = std::make_unique<ShareFixture>(); }
    void cleanup() { m_fixture.reset(); }

    testing::ShareOutcome shareSealed(const QByteArray &bytes,
                                      const QString &name = QStringLiteral("letter.txt"))
    {
        const QString path = m_fixture->writeFile(name, bytes);
        m_fixture->files().setSealed(true);
        return m_fixture->shareThroughNotifier({QUrl::fromLocalFile(path)});
    }

private slots:
    void initTestCase() { qputenv("QT_LOGGING_RULES", "velmo.debug=true"); }

    void theAssetOpensOnlyWithTheLinksKey()
    {
        init();
        const QByteArray secret = "Dear friend,\nthe combination is 4-8-15-16-23-42.\n";
        const testing::ShareOutcome outcome = shareSealed(secret);
        QVERIFY2(outcome.finished, qPrintable(outcome.failure.value_or(QString())));
        const std::optional<SealedLink> link = parse(outcome.link.value_or(QString()));
        QVERIFY2(link, qPrintable(outcome.link.value_or(QStringLiteral("(none)"))));

        // The asset is named by random text alone, and holds nothing readable.
        StandInServer &server = m_fixture->server();
        QCOMPARE(server.storedAssets().size(), 1);
        const QString assetName = server.storedAssets().first().section(u'/', -1);
        QVERIFY2(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{15}$")).match(assetName).hasMatch(),
                 qPrintable(assetName));
        const QByteArray stored =
            *server.storedAsset(QStringLiteral("velmo-demo"), QStringLiteral("shared-files"), assetName);
        QVERIFY(!stored.contains("combination"));
        QVERIFY(!stored.contains("letter"));
        QVERIFY(!stored.contains("PK\x03\x04"));

        // The key and the repository open it: the manifest, then the archive with the file in it.
        const QByteArray plain = sealed::Opener::open(
            stored, link->key,
            sealed::associatedData(QStringLiteral("velmo-demo"), QStringLiteral("shared-files")));
        const auto manifest = sealed::Manifest::decode(plain);
        QVERIFY(manifest);
        QCOMPARE(manifest->first.name, outcome.fileName);
        QCOMPARE(manifest->first.type, QStringLiteral("application/zip"));
        QCOMPARE(manifest->first.size, plain.size() - manifest->second);
        // When the share expires, as the history keeps it (the settings' 15 hours).
        QVERIFY(manifest->first.expiry);
        QCOMPARE(*manifest->first.expiry, *locator().get<HistoryService>().entries().constFirst().expiresAt);
        QVERIFY(plain.mid(manifest->second).startsWith("PK\x03\x04"));
        QVERIFY_THROWS_EXCEPTION(
            sealed::DamagedError,
            (void)sealed::Opener::open(
                stored, sealed::newKey(),
                sealed::associatedData(QStringLiteral("velmo-demo"), QStringLiteral("shared-files"))));

        // The link is the shortener's answer for the page's address, then the fragment; the
        // shortener saw the page's address without it.
        const QList<StandInRequest> shortened = server.requestsTo(StandInServer::Service::Shortener);
        QCOMPARE(shortened.size(), 1);
        const QString asked = QUrlQuery(QString::fromLatin1(shortened.first().query))
                                  .queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded);
        QCOMPARE(asked, server.pagesOrigin().toString() + QStringLiteral("/shared-files/s/"));
        QVERIFY2(link->address.startsWith(server.origin().toString() + QStringLiteral("/s/")),
                 qPrintable(link->address));
        QVERIFY(QString::number(link->assetId) != QString());

        // No request of any kind, to any of the stand-in's origins, carried the key; nor did a log line.
        QVERIFY(server.requests().size() > 5);
        for (const StandInRequest &request : server.requests())
            QVERIFY2(!carriesKey(request, *link), request.method + ' ' + request.path);
        QVERIFY(!m_fixture->logged(link->keyText));
        QVERIFY(!m_fixture->entries().isEmpty());

        // The history keeps the share without its key, until the person asks for the whole link.
        HistoryService &history = locator().get<HistoryService>();
        QCOMPARE(history.entries().size(), 1);
        QVERIFY(history.entries().first().share.sealed);
        QCOMPARE(history.entries().first().share.link, link->address);
        history.waitForSaved();
        QFile file(m_fixture->historyPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray kept = file.readAll();
        QVERIFY(kept.contains("\"sealed\": true"));
        QVERIFY(!kept.contains(link->keyText.toLatin1()));
        file.close();

        m_fixture->files().keepSealedLink();
        QCOMPARE(history.entries().first().share.link, outcome.link.value());
        QVERIFY(m_fixture->files().state().sealedLinkKept());
        history.waitForSaved();
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains(link->keyText.toLatin1()));
        cleanup();
    }

    void thePageIsPublishedOnceToThePagesSite()
    {
        init();
        StandInServer &server = m_fixture->server();
        QVERIFY(shareSealed("one").finished);
        QVERIFY(server.pagesEnabled(QStringLiteral("velmo-demo"), QStringLiteral("shared-files")));
        QCOMPARE(server.branchCommits(QStringLiteral("velmo-demo"), QStringLiteral("shared-files"),
                                      SealedPage::branch),
                 1);
        const auto index = server.branchFile(QStringLiteral("velmo-demo"), QStringLiteral("shared-files"),
                                             SealedPage::branch, QStringLiteral("s/index.html"));
        QVERIFY(index);
        // The page names this API and repository, and may connect to nothing else.
        QVERIFY(index->contains("data-api=\"" + server.origin().toEncoded() + "\""));
        QVERIFY(index->contains("data-repo=\"shared-files\""));
        QVERIFY(index->contains("connect-src " + server.origin().toEncoded() + " http://127.0.0.1:*;"));
        for (const char *file :
             {"s/sealed-page.js", "s/sealed-format.js", "s/sealed-save.js", "s/sealed-page.css"})
            QVERIFY2(server.branchFile(QStringLiteral("velmo-demo"), QStringLiteral("shared-files"),
                                       SealedPage::branch, QString::fromLatin1(file)),
                     file);

        // Another share of the process asks for nothing of the page again; a later process reads
        // the branch and finds this page's commit there.
        const auto pageRequests = [&server] {
            int count = 0;
            for (const StandInRequest &request : server.requests())
                count += request.path.contains("/git/") || request.path.endsWith("/pages");
            return count;
        };
        const int afterFirst = pageRequests();
        QVERIFY(shareSealed("two", QStringLiteral("two.txt")).finished);
        QCOMPARE(pageRequests(), afterFirst);

        cleanup();
    }

    void aLaterProgramFindsThePageInPlace()
    {
        init();
        StandInServer &server = m_fixture->server();
        // Two shares that ask at once get the one page.
        const auto first = testing::start(m_fixture->github().sealedPage());
        const auto published = testing::runToEnd(m_fixture->github().sealedPage());
        QTRY_VERIFY(first->finished);
        QCOMPARE(first->value, published->value);
        QVERIFY2(published->value, qPrintable(testing::failureText(published->failure)));
        QCOMPARE(*published->value,
                 QUrl(server.pagesOrigin().toString() + QStringLiteral("/shared-files/s/")));
        // A new GithubService is what a new process has.
        GithubService again(m_fixture->settings());
        server.clearRequests();
        const auto second = testing::runToEnd(again.sealedPage());
        QVERIFY2(second->value, qPrintable(testing::failureText(second->failure)));
        QCOMPARE(server.branchCommits(QStringLiteral("velmo-demo"), QStringLiteral("shared-files"),
                                      SealedPage::branch),
                 1);
        for (const StandInRequest &request : server.requests())
            QVERIFY2(request.method == "GET", request.method + ' ' + request.path);
        cleanup();
    }

    void whatStopsASealedShareIsSaidBeforeTheFileGoes_data()
    {
        QTest::addColumn<StandInRepository>("looks");
        QTest::addColumn<QString>("pagesBranch");
        QTest::addColumn<QString>("words");
        QTest::newRow("Pages the token may not turn on")
            << StandInRepository{.pagesWritable = false} << QString()
            << SealedPage::pagesOffWords(QStringLiteral("velmo-demo/shared-files"));
        QTest::newRow("Pages publishing another branch")
            << StandInRepository{} << QStringLiteral("main")
            << QStringLiteral(
                   "GitHub Pages of velmo-demo/shared-files publishes main, not the branch gh-pages");
        QTest::newRow("a private repository") << StandInRepository{.isPrivate = true} << QString()
                                              << QStringLiteral("velmo-demo/shared-files is private");
    }
    void whatStopsASealedShareIsSaidBeforeTheFileGoes()
    {
        QFETCH(StandInRepository, looks);
        QFETCH(QString, pagesBranch);
        QFETCH(QString, words);
        init();
        StandInServer &server = m_fixture->server();
        server.addRepository(QStringLiteral("velmo-demo"), QStringLiteral("shared-files"), looks);
        if (!pagesBranch.isEmpty())
            server.enablePages(QStringLiteral("velmo-demo"), QStringLiteral("shared-files"), pagesBranch);
        const testing::ShareOutcome outcome = shareSealed("nothing to see");
        QVERIFY(!outcome.finished);
        QVERIFY2(outcome.failure.value_or(QString()).contains(words),
                 qPrintable(outcome.failure.value_or(QString())));
        QVERIFY(server.storedAssets().isEmpty());
        QVERIFY(server.requestsTo(StandInServer::Service::Uploads).isEmpty());
        QVERIFY(!outcome.loading);
        cleanup();
    }
};

QTEST_GUILESS_MAIN(TestSealedShare)
#include "tst_sealed_share.moc"
