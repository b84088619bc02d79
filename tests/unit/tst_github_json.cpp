// SPDX-License-Identifier: MIT
#include <QTest>

#include "model/create_file.h"
#include "model/github_json.h"

using Json = nlohmann::ordered_json;

Q_DECLARE_METATYPE(CreateFile)

namespace {

CreateFile
upload(const QString &message = QStringLiteral("☄️ -> 'My Photo_jpg_Ab3.zip' | 03-03-2024 01:05:09"))
{
    return CreateFile{QStringLiteral("Xy12AbCdEfGhIjK/My Photo_jpg_Ab3.zip"), message,
                      QStringLiteral("UEsDBBQ="), std::nullopt, std::nullopt};
}

} // namespace

//! The request body's JSON: nulls dropped at every depth, order kept, UTF-8 unescaped, dates
//! without fractions, and the split around the content for streaming.
class TestGitHubJson final : public QObject
{
    Q_OBJECT

private slots:
    void encodesACreateFile_data()
    {
        QTest::addColumn<CreateFile>("file");
        QTest::addColumn<QByteArray>("json");

        QTest::newRow("branch and committer null: three members in order")
            << upload()
            << QByteArray("{\"path\":\"Xy12AbCdEfGhIjK/My Photo_jpg_Ab3.zip\","
                          "\"message\":\"\u2604\ufe0f -> 'My Photo_jpg_Ab3.zip' | 03-03-2024 01:05:09\","
                          "\"content\":\"UEsDBBQ=\"}");
        CreateFile full = upload(QStringLiteral("m"));
        full.branch = QStringLiteral("main");
        full.committer = Json{{"name", "Velmo"}, {"email", nullptr}, {"date", "2024-03-03T13:05:09Z"}};
        QTest::newRow("branch and committer set, nulls inside dropped")
            << full
            << QByteArray("{\"path\":\"Xy12AbCdEfGhIjK/My "
                          "Photo_jpg_Ab3.zip\",\"message\":\"m\",\"content\":\"UEsDBBQ=\","
                          "\"branch\":\"main\",\"committer\":{\"name\":\"Velmo\",\"date\":\"2024-03-03T13:05:"
                          "09Z\"}}");
        QTest::newRow("standard escapes, everything else as it is")
            << upload(QStringLiteral("q\" b\\ / \b\f\n\r\t \x01\x1f \x7f é 日 😀"))
            << QByteArray("{\"path\":\"Xy12AbCdEfGhIjK/My Photo_jpg_Ab3.zip\","
                          "\"message\":\"q\\\" b\\\\ / \\b\\f\\n\\r\\t \\u0001\\u001f \x7f \u00e9 \u65e5 "
                          "\U0001F600\","
                          "\"content\":\"UEsDBBQ=\"}");
    }

    void encodesACreateFile()
    {
        QFETCH(CreateFile, file);
        QFETCH(QByteArray, json);
        QCOMPARE(GitHubJson::encode(file), json);
    }

    // The values go through the table as JSON text: a table column of the JSON type itself does not
    // compile for Windows, where Qt's debug stream takes a Windows message that the JSON type would
    // convert to.
    void dropsNullMembersAtEveryDepth_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("nested maps") << QByteArray(
                                            R"({"z":1,"a":null,"m":{"x":null,"y":{"k":null,"v":false}}})")
                                     << QByteArray(R"({"z":1,"m":{"y":{"v":false}}})");
        QTest::newRow("maps inside lists, null elements kept")
            << QByteArray(R"([{"a":null,"b":2},null,[null,{"c":null}],"s",1.5])")
            << QByteArray(R"([{"b":2},null,[null,{}],"s",1.5])");
        QTest::newRow("empty map") << QByteArray("{}") << QByteArray("{}");
        QTest::newRow("map of nulls only") << QByteArray(R"({"a":null,"b":null})") << QByteArray("{}");
        QTest::newRow("plain null stays") << QByteArray("null") << QByteArray("null");
        QTest::newRow("member order kept") << QByteArray(R"({"path":"p","message":"m","content":"c","a":0})")
                                           << QByteArray(R"({"path":"p","message":"m","content":"c","a":0})");
    }

    void dropsNullMembersAtEveryDepth()
    {
        QFETCH(QByteArray, value);
        QFETCH(QByteArray, json);
        QCOMPARE(GitHubJson::encode(Json::parse(value.toStdString())), json);
    }

    void writesDatesInUtcWithoutFractions_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("text");
        QTest::newRow("milliseconds dropped, Z kept")
            << QDateTime(QDate(2024, 3, 3), QTime(13, 5, 9, 250), Qt::UTC) << "2024-03-03T13:05:09Z";
        QTest::newRow("whole seconds")
            << QDateTime(QDate(2024, 3, 3), QTime(13, 5, 9), Qt::UTC) << "2024-03-03T13:05:09Z";
        QTest::newRow("an offset becomes UTC")
            << QDateTime(QDate(2024, 1, 1), QTime(1, 30, 0, 999), Qt::OffsetFromUTC, 2 * 3600)
            << "2023-12-31T23:30:00Z";
    }

    void writesDatesInUtcWithoutFractions()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, text);
        QCOMPARE(dateToGitHubIso8601(moment), text);
    }

    void splitsAroundTheContentForStreaming_data()
    {
        QTest::addColumn<CreateFile>("file");
        QTest::newRow("an upload") << upload();
        QTest::newRow("a message that looks like the content member")
            << upload(QStringLiteral("\",\"content\":\"x \\\" \"content\":\""));
        CreateFile full = upload();
        full.branch = QStringLiteral("main");
        full.committer = Json{{"content", "not this one"}};
        QTest::newRow("members after the content") << full;
    }

    void splitsAroundTheContentForStreaming()
    {
        QFETCH(CreateFile, file);
        const QString base64 = QStringLiteral("UEsDBBQAAAAIAP//+/8AAA==");
        CreateFile streamed = file;
        streamed.content = QStringLiteral("ignored");
        const GitHubJson::ContentFrame frame = GitHubJson::encodeAroundContent(streamed);
        QVERIFY(frame.prefix.endsWith("\"content\":\""));
        QVERIFY(frame.suffix.startsWith('"'));

        file.content = base64;
        QCOMPARE(frame.prefix + base64.toLatin1() + frame.suffix, GitHubJson::encode(file));
    }
};

QTEST_GUILESS_MAIN(TestGitHubJson)
#include "tst_github_json.moc"
