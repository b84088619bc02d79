// SPDX-License-Identifier: MIT
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

#include "platform/network_errors.h"
#include "support/share_fixture.h"

using testing::failureText;
using testing::runToEnd;
using testing::ShareFixture;

//! The link shortener: the request on the wire, the log lines, what counts as success, and which
//! failures give nothing and which fail.
class TestShortenerService final : public QObject
{
    Q_OBJECT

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

    void keepsAFilesAccessTokenOutOfTheLog()
    {
        ShareFixture fixture;
        const QString downloadUrl = fixture.server().origin().toString() +
                                    "/raw/o/r/main/F/a.zip?token=AAQS7PRIVATEDOWNLOADTOKEN&v=2";
        const auto outcome = runToEnd(fixture.shortener().getShortUrl(downloadUrl));
        QVERIFY(outcome->value && outcome->value->has_value());
        QCOMPARE(QUrlQuery(QString::fromUtf8(fixture.server().requests().last().query))
                     .queryItemValue("url", QUrl::FullyDecoded),
                 downloadUrl);
        QVERIFY(fixture.logged(QStringLiteral("token%3D[redacted]%26v%3D2")));
        QVERIFY(!fixture.logged(QStringLiteral("AAQS7PRIVATEDOWNLOADTOKEN")));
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
            << "The link shortener did not answer for 1500 ms; the request was stopped." << false;
        QTest::newRow("dropped") << "close=1"
                                 << "Could not reach the link shortener" << false;
    }

    void givesNothingForAFailedOrRefusedRequest()
    {
        QFETCH(QString, fault);
        QFETCH(QString, error);
        QFETCH(bool, replyLines);

        ShareFixture::Options options;
        options.transferTimeout = std::chrono::milliseconds(1500);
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
