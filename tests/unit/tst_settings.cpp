// SPDX-License-Identifier: MIT
#include <QTest>

#include "errors/errors.h"
#include "services/settings.h"

//! The settings as the services get them: the base addresses with their defaults and their checks,
//! and the keys a share cannot do without.
class TestSettings final : public QObject
{
    Q_OBJECT

private slots:
    void baseAddresses_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("expected");

        const QString github = QStringLiteral("GITHUB_API_BASE_URL");
        const QString shortener = QStringLiteral("SHORTENER_BASE_URL");
        QTest::newRow("github unset") << github << QString() << "https://api.github.com";
        QTest::newRow("github enterprise path") << github << "https://ghe.example/api/v3/"
                                                << "https://ghe.example/api/v3";
        QTest::newRow("github not an address") << github << "api.github.com" << QString();
        QTest::newRow("shortener unset") << shortener << QString() << "https://is.gd/";
        QTest::newRow("shortener with slash") << shortener << "http://127.0.0.1:9/api/v2/"
                                              << "http://127.0.0.1:9/api/v2/";
        QTest::newRow("shortener slash added") << shortener << "http://127.0.0.1:9/api/v2"
                                               << "http://127.0.0.1:9/api/v2/";
        QTest::newRow("shortener not an address") << shortener << "ftp:/nowhere" << QString();
    }

    void baseAddresses()
    {
        QFETCH(QString, key);
        QFETCH(QString, setting);
        QFETCH(QString, expected);

        const Settings settings =
            Settings::fromText(QStringLiteral("GITHUB_TOKEN=x\n") +
                               (setting.isEmpty() ? QString() : key + u'=' + setting + u'\n'));
        const auto address = [&] {
            return key == u"GITHUB_API_BASE_URL" ? settings.githubApiBaseUrl() : settings.shortenerBaseUrl();
        };
        if (expected.isEmpty()) {
            try {
                (void)address();
                QFAIL("an address that is no web address was accepted");
            } catch (const ArgumentError &error) {
                QVERIFY2(error.message().contains(key), qPrintable(error.message()));
            }
            return;
        }
        QCOMPARE(address(), QUrl(expected));
    }

    void shortenerChoice_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("protocol");
        QTest::addColumn<QString>("baseUrl");

        const auto row = [](const char *name, const QString &text, ShortenerProtocol protocol,
                            const QString &base) {
            QTest::newRow(name) << text << int(protocol) << base;
        };
        row("neither key", QString(), ShortenerProtocol::IsGd, "https://is.gd/");
        // Settings written before the choice existed name only the classic service's address.
        row("only the address", "SHORTENER_BASE_URL=http://127.0.0.1:9/v2", ShortenerProtocol::Classic,
            "http://127.0.0.1:9/v2/");
        row("classic", "SHORTENER=classic", ShortenerProtocol::Classic, "https://api.shrtco.de/v2/");
        row("isgd at another address", "SHORTENER=isgd\nSHORTENER_BASE_URL=http://127.0.0.1:9/",
            ShortenerProtocol::IsGd, "http://127.0.0.1:9/");
        row("tinyurl", "SHORTENER=tinyurl", ShortenerProtocol::TinyUrl, "https://tinyurl.com/");
        row("written in capitals", "SHORTENER= TinyURL ", ShortenerProtocol::TinyUrl, "https://tinyurl.com/");
        row("none", "SHORTENER=none", ShortenerProtocol::None, QString());
    }

    void shortenerChoice()
    {
        QFETCH(QString, text);
        QFETCH(int, protocol);
        QFETCH(QString, baseUrl);
        const Settings settings = Settings::fromText(text);
        QCOMPARE(int(settings.shortenerProtocol()), protocol);
        QCOMPARE(settings.shortenerBaseUrl(), QUrl(baseUrl));
        QVERIFY(!settings.problems().join(u' ').contains("SHORTENER"));
    }

    void anUnknownShortenerIsAProblemOfItsLine()
    {
        const Settings settings = Settings::fromText(
            "GITHUB_TOKEN=ghp_token8\nGITHUB_USERNAME=o\nGITHUB_REPO_NAME=r\nSHORTENER=bitly");
        const QString expected =
            QStringLiteral("Line 4: SHORTENER in the settings is \"bitly\", which is not a link "
                           "shortener Velmo knows; use one of classic, isgd, tinyurl or none.");
        QCOMPARE(settings.problems(), QStringList{expected});
        QVERIFY_THROWS_EXCEPTION(ArgumentError, (void)settings.shortenerProtocol());
    }

    void requiredKeys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("missing");

        QTest::newRow("all there") << "GITHUB_TOKEN=t\nGITHUB_USERNAME=o\nGITHUB_REPO_NAME=r"
                                   << QStringList();
        QTest::newRow("empty and blank values count as missing")
            << "GITHUB_TOKEN=\nGITHUB_USERNAME='  '\nGITHUB_REPO_NAME=r"
            << QStringList({"GITHUB_TOKEN", "GITHUB_USERNAME"});
        QTest::newRow("nothing") << "# only a comment"
                                 << QStringList({"GITHUB_TOKEN", "GITHUB_USERNAME", "GITHUB_REPO_NAME"});
    }

    void requiredKeys()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, missing);

        const Settings settings = Settings::fromText(text);
        QCOMPARE(settings.missingKeys(), missing);
        for (const SettingKey<QString> key :
             {setting::githubToken, setting::githubUsername, setting::githubRepoName}) {
            if (!missing.contains(key.name))
                continue;
            try {
                (void)settings.get(key);
                QFAIL("a missing setting was given");
            } catch (const NotFoundError &error) {
                QVERIFY2(error.message().contains(key.name), qPrintable(error.message()));
            }
        }
    }

    void problemsNameTheirLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("problems");

        const QString complete =
            QStringLiteral("GITHUB_TOKEN=ghp_token8\nGITHUB_USERNAME=o\nGITHUB_REPO_NAME=r\n");
        QTest::newRow("settings that work") << complete << QStringList();
        QTest::newRow("one key missing") << "GITHUB_TOKEN=ghp_token8\nGITHUB_REPO_NAME=r"
                                         << QStringList({"GITHUB_USERNAME is missing or empty."});
        QTest::newRow("every key missing")
            << "# nothing yet"
            << QStringList({"GITHUB_TOKEN, GITHUB_USERNAME and GITHUB_REPO_NAME are missing or empty."});
        QTest::newRow("token whose quote is never closed")
            << "# mine\nGITHUB_TOKEN='abc#def\nGITHUB_USERNAME=o\nGITHUB_REPO_NAME=r"
            << QStringList({"Line 2: the quote that opens the value of GITHUB_TOKEN is never closed."});
        QTest::newRow("base address that is no web address")
            << complete + "\nGITHUB_API_BASE_URL=api.github.com"
            << QStringList(
                   {"Line 5: GITHUB_API_BASE_URL in the settings is not a web address: api.github.com."});
        QTest::newRow("several at once")
            << "GITHUB_USERNAME=\"o\nSHORTENER_BASE_URL=ftp:/x"
            << QStringList({"Line 1: the quote that opens the value of GITHUB_USERNAME is never closed.",
                            "GITHUB_TOKEN and GITHUB_REPO_NAME are missing or empty.",
                            "Line 2: SHORTENER_BASE_URL in the settings is not a web address: ftp:/x."});
        QTest::newRow("every optional setting wrong, told in one order whatever the file's")
            << complete +
                   "GITHUB_CONTENTS_MAX_MB=lots\nSHORTENER=bitly\nSHORTENER_BASE_URL=x\nGITHUB_API_BASE_URL=y"
            << QStringList(
                   {"Line 7: GITHUB_API_BASE_URL in the settings is not a web address: y.",
                    "Line 6: SHORTENER_BASE_URL in the settings is not a web address: x.",
                    "Line 5: SHORTENER in the settings is \"bitly\", which is not a link shortener Velmo "
                    "knows; use one of classic, isgd, tinyurl or none.",
                    "Line 4: GITHUB_CONTENTS_MAX_MB in the settings is not a whole number of MB from 0 to "
                    "2048: lots."});
    }

    void problemsNameTheirLine()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, problems);
        QCOMPARE(Settings::fromText(text).problems(), problems);
    }

    void takesOnlyWhatGitHubWouldTake_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("problem");

        const QString token = QStringLiteral("GITHUB_TOKEN holds a space, a control character (a line break, "
                                             "a tab) or a letter outside ASCII, which no GitHub token has: "
                                             "paste the token again.");
        const QString shortToken = QStringLiteral(
            "GITHUB_TOKEN is shorter than 8 characters, which no GitHub token is: paste the whole token.");
        const QString owner = QStringLiteral("GITHUB_USERNAME is not a GitHub account name: letters, digits "
                                             "and single hyphens, not first or last, at most 39 characters.");
        const QString repo = QStringLiteral(
            "GITHUB_REPO_NAME is not a GitHub repository name: letters, digits, \"-\", \"_\" and \".\", at "
            "most 100 characters, and neither \".\" nor \"..\".");
        const auto row = [](const char *name, const QString &line, const QString &problem = {}) {
            QTest::newRow(name) << line << problem;
        };
        // In double quotes, \n is a line break.
        row("token: a header after a line break", "GITHUB_TOKEN=\"ghp_tokenA\\nX-Injected: 1\"", token);
        row("token: a space inside", "GITHUB_TOKEN='ghp_token A'", token);
        row("token: a tab inside", "GITHUB_TOKEN='ghp_to\tkenA'", token);
        row("token: a letter outside ASCII", QStringLiteral(u"GITHUB_TOKEN=ghp_tok\u00e9n12"), token);
        row("token: cut short", "GITHUB_TOKEN=tok", shortToken);
        row("token: eight characters", "GITHUB_TOKEN=ghp_1234");
        row("token: fine-grained", "GITHUB_TOKEN=github_pat_11AAB_x-y.z");
        row("owner: a dot", "GITHUB_USERNAME=.", owner);
        row("owner: a hyphen first", "GITHUB_USERNAME=-alice", owner);
        row("owner: a hyphen last", "GITHUB_USERNAME=alice-", owner);
        row("owner: two hyphens", "GITHUB_USERNAME=al--ice", owner);
        row("owner: an underscore", "GITHUB_USERNAME=al_ice", owner);
        row("owner: a slash", "GITHUB_USERNAME=alice/files", owner);
        row("owner: 40 characters", "GITHUB_USERNAME=" + QString(40, u'a'), owner);
        row("owner: one letter", "GITHUB_USERNAME=a");
        row("owner: single hyphens", "GITHUB_USERNAME=Octo-Kat-1");
        row("owner: 39 characters", "GITHUB_USERNAME=" + QString(39, u'a'));
        row("repository: a dot", "GITHUB_REPO_NAME=.", repo);
        row("repository: two dots", "GITHUB_REPO_NAME=..", repo);
        row("repository: a slash", "GITHUB_REPO_NAME=files/x", repo);
        row("repository: a space", "GITHUB_REPO_NAME='my files'", repo);
        row("repository: a letter outside ASCII", QStringLiteral(u"GITHUB_REPO_NAME=fil\u00e9s"), repo);
        row("repository: 101 characters", "GITHUB_REPO_NAME=" + QString(101, u'r'), repo);
        row("repository: three dots", "GITHUB_REPO_NAME=...");
        row("repository: a dot first", "GITHUB_REPO_NAME=.github");
        row("repository: every kind of character", "GITHUB_REPO_NAME=a.B_c-9");
        row("repository: 100 characters", "GITHUB_REPO_NAME=" + QString(100, u'r'));
    }

    void takesOnlyWhatGitHubWouldTake()
    {
        QFETCH(QString, line);
        QFETCH(QString, problem);

        // The first definition of a key wins: the row's line, then settings that work.
        const Settings settings =
            Settings::fromText(line + "\nGITHUB_TOKEN=ghp_token8\nGITHUB_USERNAME=o\nGITHUB_REPO_NAME=r\n");
        const QString key = line.section(u'=', 0, 0);
        const SettingKey<QString> setting = key == setting::githubToken.name      ? setting::githubToken
                                            : key == setting::githubUsername.name ? setting::githubUsername
                                                                                  : setting::githubRepoName;
        if (problem.isEmpty()) {
            QCOMPARE(settings.problems(), QStringList());
            QCOMPARE(settings.get(setting), *settings.value(key));
            return;
        }
        QCOMPARE(settings.problems(), QStringList{"Line 1: " + problem});
        // What cannot work is never handed on, so it never reaches a request.
        QVERIFY_THROWS_EXCEPTION(ArgumentError, (void)settings.get(setting));
        if (setting.name == setting::githubToken.name && settings.value(key)->size() >= 8)
            QVERIFY(!settings.problems().join(u' ').contains(*settings.value(key)));
    }

    void expiryWorkflowIsOnOrOff_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<int>("on");

        QTest::newRow("unset: off") << QString() << 0;
        QTest::newRow("on, in any case") << " ON " << 1;
        QTest::newRow("off") << "off" << 0;
        QTest::newRow("anything else") << "yes" << -1;
    }

    void expiryWorkflowIsOnOrOff()
    {
        QFETCH(QString, setting);
        QFETCH(int, on);
        const Settings settings = Settings::fromText(
            QStringLiteral("GITHUB_TOKEN=ghp_token8\nGITHUB_USERNAME=o\nGITHUB_REPO_NAME=r\n") +
            (setting.isNull() ? QString() : QStringLiteral("EXPIRY_WORKFLOW=") + setting));
        if (on >= 0) {
            QCOMPARE(settings.expiryWorkflow(), on == 1);
            QVERIFY(settings.problems().isEmpty());
            return;
        }
        QCOMPARE(settings.problems(),
                 QStringList({"Line 4: EXPIRY_WORKFLOW in the settings is \"yes\"; use on or off."}));
        QVERIFY_THROWS_EXCEPTION(ArgumentError, (void)settings.expiryWorkflow());
    }

    void contentsThreshold_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<qint64>("bytes");

        QTest::newRow("unset") << QString() << qint64(25) * 1024 * 1024;
        QTest::newRow("zero: every archive an asset") << "0" << qint64(0);
        QTest::newRow("a whole number of MB") << " 40 " << qint64(40) * 1024 * 1024;
        QTest::newRow("negative") << "-1" << qint64(-1);
        QTest::newRow("a fraction") << "2.5" << qint64(-1);
        QTest::newRow("words") << "lots" << qint64(-1);
        QTest::newRow("beyond an asset's 2 GiB") << "2049" << qint64(-1);
    }

    void contentsThreshold()
    {
        QFETCH(QString, setting);
        QFETCH(qint64, bytes);

        const Settings settings =
            Settings::fromText(setting.isNull() ? QStringLiteral("GITHUB_TOKEN=t")
                                                : QStringLiteral("GITHUB_CONTENTS_MAX_MB=") + setting);
        if (bytes >= 0) {
            QCOMPARE(settings.githubContentsMaxBytes(), bytes);
            return;
        }
        try {
            (void)settings.githubContentsMaxBytes();
            QFAIL("a threshold that is no whole number of MB was taken");
        } catch (const ArgumentError &error) {
            QVERIFY2(error.message().startsWith("GITHUB_CONTENTS_MAX_MB"), qPrintable(error.message()));
        }
        QVERIFY(settings.problems().join(u' ').contains("GITHUB_CONTENTS_MAX_MB"));
        // Only what uses the threshold fails: the other settings stay usable.
        QCOMPARE(settings.githubApiBaseUrl(), QUrl("https://api.github.com"));
    }

    void valuesAreTrimmed()
    {
        QCOMPARE(Settings::fromText("GITHUB_USERNAME=\"  someone \"").get(setting::githubUsername),
                 QStringLiteral("someone"));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
