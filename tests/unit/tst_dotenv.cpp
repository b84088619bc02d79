// SPDX-License-Identifier: MIT
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "errors/errors.h"
#include "platform/dotenv.h"
#include "platform/settings_file.h"
#include "services/settings_service.h"

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

std::optional<QString> valueIn(const DotEnv::Entries &entries, const QString &key)
{
    for (const auto &[name, value] : entries) {
        if (name == key)
            return value;
    }
    return std::nullopt;
}

} // namespace

//! The settings file: its line format, rule by rule, reading it from the configuration folder, and
//! the settings the start-up loads from it.
class TestDotEnv final : public QObject
{
    Q_OBJECT

private slots:
    void parsesLineFormat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<std::optional<QString>>("expected");
        const auto row = [](const char *name, const char *text, const char *key,
                            std::optional<QString> value) {
            QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(key) << value;
        };
        const std::optional<QString> absent;

        // Lines split at line feeds; a carriage return left at a line end is trimmed away.
        row("lines split at line feeds", "A=1\nB=2", "B", "2");
        row("carriage return trimmed", "A=1\r\nB=2\r\n", "A", "1");
        // A trailing comment goes first: a # with no quote character after it.
        row("trailing comment removed", "A=x # a note", "A", "x");
        row("comment after quoted value", "A=\"files\" # store", "A", "files");
        row("value x#y becomes x", "A=x#y", "A", "x");
        row("value 'x#y' keeps x#y", "A='x#y'", "A", "x#y");
        row("value \"x#y\" keeps x#y", "A=\"x#y\"", "A", "x#y");
        row("comment-only line ignored", "# A=1", "A", absent);
        // Empty lines and lines without = are ignored.
        row("line without = ignored", "JUST TEXT\nA=1", "JUST TEXT", absent);
        row("line after an ignored one", "JUST TEXT\nA=1", "A", "1");
        row("blank lines ignored", "\n   \nA=1\n\n", "A", "1");
        // The key: text before the first =, a leading export removed, trimmed; empty keys ignored.
        row("key before the first =", "A=b=c", "A", "b=c");
        row("export removed", "export A=1", "A", "1");
        row("export with spaces", "  export   A = 1", "A", "1");
        row("key trimmed", "  KEY   =v", "KEY", "v");
        row("empty key ignored", "=value", "", absent);
        row("empty value kept", "A=", "A", "");
        // The value: trimmed; a quoted run ends at the first matching quote not behind a backslash.
        row("value trimmed", "A=   spaced out   ", "A", "spaced out");
        row("quoted value keeps inner spaces", "A=\"  a b  \"", "A", "  a b  ");
        row("text after closing quote dropped", "A=\"x\" y", "A", "x");
        row("escaped quote does not close", "A=\"say \\\"hi\\\"\"", "A", "say \"hi\"");
        row("unclosed quote is unquoted", "A=\"abc", "A", "\"abc");
        row("empty quotes are no quoted run", "A=\"\"", "A", "\"\"");
        row("unquoted value cut at first # despite quotes", "A=x#'y", "A", "x");
        row("unquoted value with a quoted #", "A=a \"b#c\"", "A", "a \"b");
        // Single quotes: only \' becomes '.
        row("single-quoted escaped quote", "A='it\\'s'", "A", "it's");
        row("single-quoted keeps backslash-n", "A='a\\nb'", "A", "a\\nb");
        row("single-quoted keeps references", "A=x\nB='$A'", "B", "$A");
        row("single-quoted keeps backslash-dollar", "A='\\$A'", "A", "\\$A");
        // Double quotes: \" becomes ", backslash-n a line feed, then references.
        row("double-quoted escaped quote", "A=\"q\\\"q\"", "A", "q\"q");
        row("double-quoted line feed", "A=\"one\\ntwo\"", "A", "one\ntwo");
        row("double-quoted reference", "A=x\nB=\"$A-1\"", "B", "x-1");
        row("unquoted keeps backslash-n", "A=one\\ntwo", "A", "one\\ntwo");
        // References to earlier entries, $NAME or ${NAME}; \$ stays literal.
        row("unquoted reference", "A=x\nB=$A", "B", "x");
        row("braced reference", "A=x\nB=${A}y", "B", "xy");
        row("reference name with digits", "A_1=x\nB=<$A_1>", "B", "<x>");
        row("unknown reference is empty", "B=[$MISSING]", "B", "[]");
        row("later definition not seen", "B=$A\nA=x", "B", "");
        row("escaped reference left alone", "A=x\nB=\\$A", "B", "$A");
        row("escaped braced reference", "A=x\nB=\\${A}", "B", "${A}");
        row("dollar before a digit", "B=cost\\$5", "B", "cost$5");
        row("lone dollar kept", "B=a$", "B", "a$");
        // The first occurrence of a key wins.
        row("first occurrence wins", "A=1\nA=2", "A", "1");
        row("references see the first value", "A=1\nA=2\nB=$A", "B", "1");
        // The worked examples.
        row("example user name",
            "export GITHUB_USERNAME = someone\nGITHUB_REPO_NAME=\"files\" # store\n"
            "GITHUB_REPO_NAME=other",
            "GITHUB_USERNAME", "someone");
        row("example repository name",
            "export GITHUB_USERNAME = someone\nGITHUB_REPO_NAME=\"files\" # store\n"
            "GITHUB_REPO_NAME=other",
            "GITHUB_REPO_NAME", "files");
    }

    void parsesLineFormat()
    {
        QFETCH(QString, text);
        QFETCH(QString, key);
        QFETCH(std::optional<QString>, expected);
        QCOMPARE(valueIn(DotEnv::parse(text), key), expected);
    }

    void tellsOfQuotesNeverClosed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("line");
        QTest::addColumn<QString>("key");

        // A person's slip: the token's closing quote forgotten, so its # starts a comment.
        QTest::newRow("token cut at its #") << "A=1\nGITHUB_TOKEN='abc#def\n" << 2 << "GITHUB_TOKEN";
        QTest::newRow("double quote never closed") << "\n\nA=\"abc" << 3 << "A";
        QTest::newRow("closing quote escaped") << "A=\"abc\\\"" << 1 << "A";
        QTest::newRow("a quote alone") << "export A = '" << 1 << "A";
        QTest::newRow("closed quotes") << "A='x'\nB=\"y\" # note" << 0 << QString();
        QTest::newRow("empty quotes") << "A=\"\"" << 0 << QString();
        QTest::newRow("quote inside a plain value") << "A=it's" << 0 << QString();
        QTest::newRow("comment line") << "# A='x" << 0 << QString();
        QTest::newRow("ignored later definition") << "A=1\nA='x" << 0 << QString();
    }

    void tellsOfQuotesNeverClosed()
    {
        QFETCH(QString, text);
        QFETCH(int, line);
        QFETCH(QString, key);

        DotEnv::Lines lines;
        (void)DotEnv::parse(text, lines);
        if (line == 0) {
            QCOMPARE(lines.problems.size(), 0u);
            return;
        }
        QCOMPARE(lines.problems.size(), 1u);
        QCOMPARE(lines.problems.front().line, line);
        QCOMPARE(lines.problems.front().key, key);
        QVERIFY(!lines.problems.front().message.contains(QStringLiteral("abc")));
    }

    void keepsFileOrder()
    {
        const DotEnv::Entries entries = DotEnv::parse(QStringLiteral("B=1\nA=2\nB=3\nC=4"));
        QCOMPARE(entries.size(), 3u);
        QCOMPARE(entries.at(0).first, QStringLiteral("B"));
        QCOMPARE(entries.at(1).first, QStringLiteral("A"));
        QCOMPARE(entries.at(2).first, QStringLiteral("C"));

        DotEnv::Lines lines;
        (void)DotEnv::parse(QStringLiteral("B=1\n# A=0\nA=2\nB=3\n\nC=4"), lines);
        const std::vector<std::pair<QString, int>> where{{"B", 1}, {"A", 3}, {"C", 6}};
        QCOMPARE(lines.lineOfKey, where);
    }

    void readingBeforeLoadIsNotInitialised()
    {
        const SettingsService settings;
        QVERIFY(!settings.isLoaded());
        QVERIFY_THROWS_EXCEPTION(NotInitializedError, (void)settings.settings());
    }

    void loadsFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral(".env"));
        writeFile(path, "GITHUB_USERNAME=someone\nGITHUB_REPO_NAME=files\n");
        const SettingsFile::Contents contents = SettingsFile(path).read();
        QCOMPARE(valueIn(contents.entries, QStringLiteral("GITHUB_USERNAME")), QStringLiteral("someone"));
        QCOMPARE(valueIn(contents.entries, QStringLiteral("GITHUB_TOKEN")), std::nullopt);
    }

    void missingFileIsNotFoundNamingThePath()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral(".env"));
        try {
            (void)SettingsFile(path).read();
            QFAIL("load of a missing file succeeded");
        } catch (const NotFoundError &error) {
            QVERIFY2(error.message().contains(path), qPrintable(error.message()));
            QCOMPARE(error.message(), QStringLiteral("Settings file not found: ") + path);
        }
    }

    void emptyFileIsEmptyFileError()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral(".env"));
        writeFile(path, "");
        try {
            (void)SettingsFile(path).read();
            QFAIL("an empty file was read");
        } catch (const EmptyFileError &error) {
            QCOMPARE(error.message(), QStringLiteral("The settings file %1 is empty").arg(path));
        }
    }

    void failedLoadForgetsEarlierSettings()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral(".env"));
        SettingsService settings{SettingsFile(path)};
        settings.loadFromText(QStringLiteral("A=1"));
        // The start-up goes on with empty settings, the file's absence its one problem.
        settings.load();
        QCOMPARE(settings.problems(), QStringList{QStringLiteral("Settings file not found: ") + path});
        QCOMPARE(settings.settings().value(QStringLiteral("A")), std::nullopt);
    }

    void settingsLiveInTheUsersConfigurationFolder()
    {
        QCoreApplication::setApplicationName(QStringLiteral("Velmo"));
        QCoreApplication::setOrganizationName(QString());
#ifdef Q_OS_WIN
        // The user's local application data, written as Windows writes paths.
        const QString config = qEnvironmentVariable("LOCALAPPDATA");
        QVERIFY(!config.isEmpty());
        QCOMPARE(SettingsFile().path(), QDir::toNativeSeparators(config + QStringLiteral("/Velmo/.env")));
#else
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        QVERIFY2(!config.isEmpty(), "the test runs with a configuration folder of its own");
        QCOMPARE(SettingsFile().path(), QDir(config).filePath(QStringLiteral("Velmo/.env")));
#endif
    }
};

QTEST_GUILESS_MAIN(TestDotEnv)
#include "tst_dotenv.moc"
