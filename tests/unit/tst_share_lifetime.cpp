// SPDX-License-Identifier: MIT
#include <QTest>

#include "errors/errors.h"
#include "services/settings.h"
#include "services/share_lifetime.h"

using std::chrono::minutes;

namespace {

constexpr qint64 kNever = -1;
constexpr qint64 kNone = -2;

//! A lifetime as a number of minutes in a table: kNever, or kNone for a text that is none.
qint64 asNumber(const std::optional<ShareLifetime::Value> &lifetime)
{
    if (!lifetime)
        return kNone;
    return *lifetime ? (*lifetime)->count() : kNever;
}

} // namespace

//! The lifetime of a share as the settings write it and as the screens say it: what SHARE_LIFETIME
//! accepts, its default and its problem, its words in a sentence and the history's time left.
class TestShareLifetime final : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatTheSettingsAccept_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("minutes");

        QTest::newRow("minutes") << "30m" << qint64(30);
        QTest::newRow("hours, upper case, spaces around") << " 15H " << qint64(15 * 60);
        QTest::newRow("days") << "7d" << qint64(7 * 24 * 60);
        QTest::newRow("never, any case") << "Never" << kNever;
        QTest::newRow("the shortest") << "1m" << qint64(1);
        QTest::newRow("the longest") << "365d" << qint64(365 * 24 * 60);
        QTest::newRow("the longest in hours") << "8760h" << qint64(365 * 24 * 60);
        QTest::newRow("beyond the longest") << "366d" << kNone;
        QTest::newRow("beyond the longest in minutes") << "525601m" << kNone;
        QTest::newRow("nothing") << "0m" << kNone;
        QTest::newRow("negative") << "-5m" << kNone;
        QTest::newRow("a fraction") << "1.5h" << kNone;
        QTest::newRow("a space inside") << "15 h" << kNone;
        QTest::newRow("no unit") << "15" << kNone;
        QTest::newRow("no number") << "h" << kNone;
        QTest::newRow("weeks") << "2w" << kNone;
        QTest::newRow("words") << "15 hours" << kNone;
        QTest::newRow("far too many digits") << "99999999999999999999m" << kNone;
    }

    void readsWhatTheSettingsAccept()
    {
        QFETCH(QString, text);
        QFETCH(qint64, minutes);
        QCOMPARE(asNumber(ShareLifetime::parse(text)), minutes);
    }

    void theSettingDefaultsToFifteenHoursAndNamesItsProblem()
    {
        const QString complete =
            QStringLiteral("GITHUB_TOKEN=ghp_token8\nGITHUB_USERNAME=o\nGITHUB_REPO_NAME=r\n");
        QCOMPARE(Settings::fromText(complete).shareLifetime(), std::optional(minutes(15 * 60)));
        QCOMPARE(Settings::fromText(complete + "SHARE_LIFETIME=never").shareLifetime(),
                 std::optional<minutes>());

        const Settings wrong = Settings::fromText(complete + "SHARE_LIFETIME=15 hours");
        QCOMPARE(
            wrong.problems(),
            QStringList({"Line 4: SHARE_LIFETIME in the settings is \"15 hours\", which is not a lifetime; "
                         "use a whole number of minutes, hours or days from 1m to 365d (30m, 15h, 7d), "
                         "or never."}));
        QVERIFY_THROWS_EXCEPTION(ArgumentError, (void)wrong.shareLifetime());
        // Only what uses the lifetime fails.
        QCOMPARE(wrong.get(setting::githubRepoName), QStringLiteral("r"));
    }

    void isWrittenAndSaidInTheLargestUnitThatDivides_data()
    {
        QTest::addColumn<qint64>("minutes");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("words");

        QTest::newRow("one minute") << qint64(1) << "1m"
                                    << "1 minute";
        QTest::newRow("ninety minutes") << qint64(90) << "90m"
                                        << "90 minutes";
        QTest::newRow("two hours") << qint64(120) << "2h"
                                   << "2 hours";
        QTest::newRow("one hour") << qint64(60) << "1h"
                                  << "1 hour";
        QTest::newRow("fifteen hours") << qint64(15 * 60) << "15h"
                                       << "15 hours";
        QTest::newRow("a day") << qint64(24 * 60) << "1d"
                               << "1 day";
        QTest::newRow("thirty-six hours") << qint64(36 * 60) << "36h"
                                          << "36 hours";
        QTest::newRow("a week") << qint64(7 * 24 * 60) << "7d"
                                << "7 days";
        QTest::newRow("never") << kNever << "never"
                               << "never";
    }

    void isWrittenAndSaidInTheLargestUnitThatDivides()
    {
        QFETCH(qint64, minutes);
        QFETCH(QString, text);
        QFETCH(QString, words);
        const ShareLifetime::Value lifetime =
            minutes == kNever ? ShareLifetime::Value() : ShareLifetime::Value(std::chrono::minutes(minutes));
        QCOMPARE(ShareLifetime::text(lifetime), text);
        QCOMPARE(ShareLifetime::words(lifetime), words);
        // What is written reads back as the same lifetime.
        QCOMPARE(asNumber(ShareLifetime::parse(text)), minutes);
    }

    void theHistoryTellsTheTimeLeftAtAGlance_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("said");

        QTest::newRow("gone past") << qint64(-3600) << "expired";
        QTest::newRow("just now") << qint64(0) << "expired";
        QTest::newRow("a second") << qint64(1) << "expires in 1 min";
        QTest::newRow("a part of a minute counts as one") << qint64(61) << "expires in 2 min";
        QTest::newRow("under an hour") << qint64(59 * 60) << "expires in 59 min";
        QTest::newRow("within the last minute of an hour") << qint64(59 * 60 + 30) << "expires in 1 h";
        QTest::newRow("an hour and a bit") << qint64(3600 + 1700) << "expires in 1 h";
        QTest::newRow("nearer two hours") << qint64(3600 + 1900) << "expires in 2 h";
        QTest::newRow("a fresh share of 15 hours") << qint64(15 * 3600 - 1) << "expires in 15 h";
        QTest::newRow("just under two days") << qint64(48 * 3600 - 1) << "expires in 48 h";
        QTest::newRow("two days") << qint64(48 * 3600) << "expires in 2 days";
        QTest::newRow("a fresh share of a week") << qint64(7 * 86400 - 60) << "expires in 7 days";
    }

    void theHistoryTellsTheTimeLeftAtAGlance()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, said);
        QCOMPARE(ShareLifetime::timeLeft(std::chrono::seconds(seconds)), said);
    }
};

QTEST_GUILESS_MAIN(TestShareLifetime)
#include "tst_share_lifetime.moc"
