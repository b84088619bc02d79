// SPDX-License-Identifier: MIT
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

#include "providers/file_notifier.h"
#include "support/share_fixture.h"

using testing::ShareFixture;

//! The notifier the screen watches: its state's properties follow the share, it announces each
//! finished run once, and a failed run as a reason to show, logged by the top-level handler.
class TestFileNotifier final : public QObject
{
    Q_OBJECT

private:
    // As QML calls it: through the meta-object, with the drop's list of URLs.
    static void drop(FileNotifier &notifier, const QList<QUrl> &items)
    {
        QVERIFY(QMetaObject::invokeMethod(&notifier, "getLinkFromDroppedFiles", Q_ARG(QList<QUrl>, items)));
    }
    // As QML reads it: a property of the notifier's state.
    static QVariant shown(const FileNotifier &notifier, const char *field)
    {
        return notifier.property("state").value<ShareState *>()->property(field);
    }

private slots:
    void announcesAFinishedRunOnceWithItsState()
    {
        ShareFixture fixture;
        (void)fixture.files();
        FileNotifier notifier;
        QSignalSpy notified(&notifier, &FileNotifier::notified);
        QSignalSpy failed(&notifier, &FileNotifier::failed);
        QSignalSpy loadingChanged(notifier.state(), &ShareState::loadingChanged);
        QSignalSpy linkChanged(notifier.state(), &ShareState::linkChanged);
        QCOMPARE(shown(notifier, "hasLink").toBool(), false);

        drop(notifier, {QUrl::fromLocalFile(fixture.writeFile("notes.md", "# notes"))});
        QCOMPARE(shown(notifier, "loading").toBool(), true);
        QCOMPARE(shown(notifier, "zipping").toBool(), true);
        QVERIFY(notified.wait());
        QTest::qWait(50);
        QCOMPARE(notified.count(), 1);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(loadingChanged.count(), 2);
        QCOMPARE(linkChanged.count(), 1);
        QCOMPARE(shown(notifier, "loading").toBool(), false);
        QCOMPARE(shown(notifier, "zipping").toBool(), false);
        QCOMPARE(shown(notifier, "hasLink").toBool(), true);
        QVERIFY(shown(notifier, "link").toString().startsWith(fixture.server().origin().toString() + "/s/"));
        QVERIFY(shown(notifier, "fileName").toString().startsWith("notes_md_"));
    }

    void announcesARunThatSharedNothing()
    {
        ShareFixture fixture;
        fixture.dialog().answer(std::nullopt);
        FileNotifier notifier;
        QSignalSpy notified(&notifier, &FileNotifier::notified);

        QVERIFY(QMetaObject::invokeMethod(&notifier, "getLinkFromFilePicker"));
        QTRY_COMPARE(notified.count(), 1);
        drop(notifier, {});
        QTRY_COMPARE(notified.count(), 2);
        QCOMPARE(notifier.state()->hasLink(), false);
        QCOMPARE(notifier.state()->linkText(), QString());
        QVERIFY(fixture.server().requests().isEmpty());
    }

    void announcesAFailureWithAReasonAndLogsIt()
    {
        ShareFixture fixture;
        fixture.server().setToken("a-token-the-stand-in-wants");
        (void)fixture.files();
        FileNotifier notifier;
        QSignalSpy notified(&notifier, &FileNotifier::notified);
        QSignalSpy failed(&notifier, &FileNotifier::failed);

        drop(notifier, {QUrl::fromLocalFile(fixture.writeFile("notes.md", "# notes"))});
        QVERIFY(failed.wait());
        const QString reason = failed.first().first().toString();
        QCOMPARE(reason, QStringLiteral("GitHub does not accept the token: check GITHUB_TOKEN."));
        QTest::qWait(50);
        QCOMPARE(failed.count(), 1);
        QCOMPARE(notified.count(), 0);
        QCOMPARE(notifier.state()->loading(), false);
        QCOMPARE(notifier.state()->zipping(), false);
        QCOMPARE(notifier.state()->hasLink(), false);
        QVERIFY(notifier.state()->fileName().startsWith("notes_md_"));

        QCOMPARE(fixture.messages(LogLevel::Error), QStringList{reason});
        QCOMPARE(fixture.entries().last().error, std::optional<QString>(reason));
        QVERIFY(!fixture.logged(fixture.options().token));
    }

    void announcesACancelAndLogsNoError()
    {
        ShareFixture fixture;
        fixture.server().setFault(StandInServer::Service::GitHub,
                                  *StandInFault::fromQuery(QUrlQuery("hang=1"), nullptr));
        (void)fixture.files();
        FileNotifier notifier;
        QSignalSpy notified(&notifier, &FileNotifier::notified);
        QSignalSpy failed(&notifier, &FileNotifier::failed);
        QSignalSpy cancelled(&notifier, &FileNotifier::cancelled);

        drop(notifier, {QUrl::fromLocalFile(fixture.writeFile("notes.md", "# notes"))});
        QTRY_COMPARE(fixture.server().requests().size(), 1);
        QVERIFY(QMetaObject::invokeMethod(&notifier, "cancel"));
        QVERIFY(cancelled.wait());
        QTest::qWait(50);
        QCOMPARE(cancelled.count(), 1);
        QCOMPARE(notified.count(), 0);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(notifier.state()->loading(), false);
        QCOMPARE(notifier.state()->hasLink(), false);
        QCOMPARE(fixture.messages(LogLevel::Error), QStringList());
        // Nothing to cancel once the run is over.
        QVERIFY(QMetaObject::invokeMethod(&notifier, "cancel"));
        QTest::qWait(50);
        QCOMPARE(cancelled.count(), 1);
    }

    void saysWhenTheRepositoryIsPrivate()
    {
        ShareFixture fixture;
        fixture.server().addRepository("velmo-demo", "shared-files", StandInRepository{true, true, false});
        (void)fixture.files();
        FileNotifier notifier;
        QSignalSpy changed(notifier.state(), &ShareState::privateRepositoryChanged);
        QCOMPARE(shown(notifier, "privateRepository").toBool(), false);

        const testing::ShareOutcome outcome =
            fixture.shareThroughNotifier({QUrl::fromLocalFile(fixture.writeFile("notes.md", "# notes"))});
        QVERIFY(outcome.finished);
        QCOMPARE(shown(notifier, "privateRepository").toBool(), true);
        QCOMPARE(changed.count(), 1);
    }

    void endsEachStandInFaultInAKnownState_data()
    {
        QTest::addColumn<bool>("github");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QString>("errorLine");

        // ending: "short" or "long" (finished with that link), otherwise the start of the reason shown.
        QTest::newRow("github status")
            << true << "status=500"
            << "GitHub is having trouble (500): try again in a while." << QString();
        QTest::newRow("github delay") << true << "delay=200"
                                      << "short" << QString();
        QTest::newRow("github hang") << true << "hang=1"
                                     << "GitHub did not answer for 1500 ms: check the network and try again."
                                     << QString();
        QTest::newRow("github malformed")
            << true << "malformed=missing-download-url"
            << "GitHub's reply to the upload could not be read (201): the file has no download address"
            << QString();
        QTest::newRow("github closed")
            << true << "close=1"
            << "The connection to GitHub dropped: check the network and try again." << QString();
        QTest::newRow("github redirect")
            << true << "redirect=http://127.0.0.1:1"
            << "GitHub sent the request to another address; it was not followed" << QString();
        QTest::newRow("shortener status") << false << "status=500"
                                          << "long"
                                          << "Post Request Failed.";
        QTest::newRow("shortener delay") << false << "delay=200"
                                         << "short" << QString();
        QTest::newRow("shortener hang") << false << "hang=1"
                                        << "long"
                                        << "Post Request Failed.";
        QTest::newRow("shortener malformed") << false << "malformed=not-json"
                                             << "long"
                                             << "Short link unavailable; sharing the download address.";
        QTest::newRow("shortener closed") << false << "close=1"
                                          << "long"
                                          << "Post Request Failed.";
    }

    void endsEachStandInFaultInAKnownState()
    {
        QFETCH(bool, github);
        QFETCH(QString, fault);
        QFETCH(QString, ending);
        QFETCH(QString, errorLine);

        ShareFixture::Options options;
        // Well above the 200 ms delay rows, so a loaded machine does not turn a late answer into none.
        options.transferTimeout = std::chrono::milliseconds(1500);
        ShareFixture fixture(options);
        fixture.server().setFault(github ? StandInServer::Service::GitHub : StandInServer::Service::Shortener,
                                  *StandInFault::fromQuery(QUrlQuery(fault), nullptr));
        const QList<QUrl> drop{QUrl::fromLocalFile(fixture.writeFile("report.pdf", "%PDF-1.7"))};

        const testing::ShareOutcome outcome = fixture.shareThroughNotifier(drop);
        QCOMPARE(outcome.loading, false);
        QCOMPARE(outcome.zipping, false);
        QVERIFY(outcome.fileName.startsWith("report_pdf_"));
        const QString origin = fixture.server().origin().toString();
        if (ending == u"short" || ending == u"long") {
            QVERIFY2(outcome.finished && !outcome.failure, qPrintable(outcome.failure.value_or("no end")));
            QVERIFY(outcome.link->startsWith(
                origin + (ending == u"short" ? "/s/" : "/raw/velmo-demo/shared-files/main/")));
            QCOMPARE(fixture.messages(LogLevel::Error),
                     errorLine.isEmpty() ? QStringList() : QStringList{errorLine});
        } else {
            QVERIFY(!outcome.finished);
            QVERIFY2(outcome.failure && outcome.failure->startsWith(ending),
                     qPrintable(outcome.failure.value_or("none")));
            QCOMPARE(outcome.link, std::nullopt);
            QCOMPARE(fixture.messages(LogLevel::Error), QStringList{*outcome.failure});
        }
        QVERIFY(!fixture.logged(fixture.options().token));

        fixture.server().clearFaults();
        const testing::ShareOutcome next = fixture.shareThroughNotifier(drop);
        QVERIFY(next.finished);
        QVERIFY(next.link->startsWith(origin + "/s/"));
    }
};

QTEST_GUILESS_MAIN(TestFileNotifier)
#include "tst_file_notifier.moc"
