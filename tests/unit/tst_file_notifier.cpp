// SPDX-License-Identifier: MIT
#include <QSignalSpy>
#include <QTest>

#include "../support/share_fixture.h"
#include "providers/file_notifier.h"

using testing::ShareFixture;

//! The notifier the screen watches: its properties follow the share state, it announces each
//! finished run once, and a failed run as a reason to show, logged by the top-level handler.
class TestFileNotifier final : public QObject
{
    Q_OBJECT

private:
    // As QML calls it: through the meta-object, with the drop's list of URLs.
    static void drop(FileNotifier &notifier, const QList<QUrl> &items)
    {
        // invokeMethod() finds the method by its name and argument type at run time and returns
        // false if there is none, so renaming the method or changing its parameter fails here and
        // not at compile time.
        QVERIFY(QMetaObject::invokeMethod(&notifier, "getLinkFromDroppedFiles", Q_ARG(QList<QUrl>, items)));
    }

private slots:
    void announcesAFinishedRunOnceWithItsState()
    {
        ShareFixture fixture;
        (void)fixture.files();
        FileNotifier notifier;
        // The spies have to exist before the drop, as they count only what is emitted after they
        // are made.
        QSignalSpy notified(&notifier, &FileNotifier::notified);
        QSignalSpy failed(&notifier, &FileNotifier::failed);
        QSignalSpy loadingChanged(&notifier, &FileNotifier::loadingChanged);
        QSignalSpy linkChanged(&notifier, &FileNotifier::linkChanged);
        QCOMPARE(notifier.property("hasLink").toBool(), false);

        drop(notifier, {QUrl::fromLocalFile(fixture.writeFile("notes.md", "# notes"))});
        // No event loop has run since the drop, so both flags must already be set when the call
        // returns.
        QCOMPARE(notifier.property("loading").toBool(), true);
        QCOMPARE(notifier.property("zipping").toBool(), true);
        QVERIFY(notified.wait());
        // Gives a second, unwanted announcement time to arrive before the count is checked.
        QTest::qWait(50);
        QCOMPARE(notified.count(), 1);
        QCOMPARE(failed.count(), 0);
        // Once to true and once back to false; the link changes a single time, when it is set.
        QCOMPARE(loadingChanged.count(), 2);
        QCOMPARE(linkChanged.count(), 1);
        QCOMPARE(notifier.property("loading").toBool(), false);
        QCOMPARE(notifier.property("zipping").toBool(), false);
        QCOMPARE(notifier.property("hasLink").toBool(), true);
        QVERIFY(
            notifier.property("link").toString().startsWith(fixture.server().origin().toString() + "/s/"));
        QVERIFY(notifier.property("fileName").toString().startsWith("notes_md_"));
    }

    // A picker closed without a choice and a drop with no items both end as finished runs:
    // notified is emitted, the link stays empty and no request reaches the server.
    void announcesARunThatSharedNothing()
    {
        ShareFixture fixture;
        fixture.dialog().answer(std::nullopt);
        FileNotifier notifier;
        QSignalSpy notified(&notifier, &FileNotifier::notified);

        QVERIFY(QMetaObject::invokeMethod(&notifier, "getLinkFromFilePicker"));
        // Polls the count instead of waiting for the next signal, so it also passes if the signal
        // came during the call itself.
        QTRY_COMPARE(notified.count(), 1);
        drop(notifier, {});
        QTRY_COMPARE(notified.count(), 2);
        QCOMPARE(notifier.hasLink(), false);
        QCOMPARE(notifier.link(), QString());
        QVERIFY(fixture.server().requests().isEmpty());
    }

    void announcesAFailureWithAReasonAndLogsIt()
    {
        ShareFixture fixture;
        // Makes the server answer the upload with 401, the failure this test needs.
        fixture.server().setToken("a-token-the-stand-in-wants");
        (void)fixture.files();
        FileNotifier notifier;
        QSignalSpy notified(&notifier, &FileNotifier::notified);
        QSignalSpy failed(&notifier, &FileNotifier::failed);

        drop(notifier, {QUrl::fromLocalFile(fixture.writeFile("notes.md", "# notes"))});
        QVERIFY(failed.wait());
        const QString reason = failed.first().first().toString();
        QCOMPARE(reason, QStringLiteral("GitHub refused the upload (401): Bad credentials"));
        QTest::qWait(50);
        QCOMPARE(failed.count(), 1);
        // A run ends in either failed or notified, not both.
        QCOMPARE(notified.count(), 0);
        QCOMPARE(notifier.loading(), false);
        QCOMPARE(notifier.zipping(), false);
        QCOMPARE(notifier.hasLink(), false);
        // The name made for the upload stays after the failure, though there is no link.
        QVERIFY(notifier.fileName().startsWith("notes_md_"));

        // The text shown and the text logged are the same, and it is logged as an error exactly
        // once.
        QCOMPARE(fixture.messages(LogLevel::Error), QStringList{reason});
        QCOMPARE(fixture.entries().last().error, std::optional<QString>(reason));
        // The configured token must not appear in the log, even when the failure is about the
        // token.
        QVERIFY(!fixture.logged(fixture.options().token));
    }
};

QTEST_GUILESS_MAIN(TestFileNotifier)
#include "tst_file_notifier.moc"
