// SPDX-License-Identifier: MIT
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include "platform/network_errors.h"
#include "services/github_errors.h"

using Route = GithubErrors::Route;

namespace {

using Headers = QList<QPair<QByteArray, QByteArray>>;

// An hour from now, in whole minutes of the local clock, as the reset of a rate limit.
const qint64 kReset = QDateTime::currentSecsSinceEpoch() + 3600;
const QString kResetClock = QDateTime::fromSecsSinceEpoch(kReset).toString("HH:mm");

GithubReply answer(int status, const QByteArray &body = {}, const Headers &headers = {})
{
    GithubReply reply;
    reply.status = status;
    reply.body = body;
    reply.headers = headers;
    reply.url = QUrl("https://api.github.com/repos/octo/files");
    return reply;
}

//! GitHub's error object with `message`.
QByteArray said(const QString &message)
{
    return QJsonDocument(
               QJsonObject{{"message", message}, {"documentation_url", "https://docs.github.com/rest"}})
        .toJson(QJsonDocument::Compact);
}

//! "Validation Failed" with the errors GitHub lists.
QByteArray validationFailed()
{
    const QJsonArray errors{
        QJsonObject{{"resource", "Release"}, {"code", "already_exists"}, {"field", "tag_name"}},
        QJsonObject{{"code", "custom"}, {"message", "name is odd"}}};
    return QJsonDocument(QJsonObject{{"message", "Validation Failed"}, {"errors", errors}})
        .toJson(QJsonDocument::Compact);
}

GithubReply noAnswer(QNetworkReply::NetworkError error,
                     GithubReply::Failure failure = GithubReply::Failure::NoConnection)
{
    GithubReply reply;
    reply.failure = failure;
    reply.networkError = error;
    reply.networkErrorText = QStringLiteral("the network layer's words");
    reply.timeout = std::chrono::milliseconds(60000);
    reply.url = QUrl("https://api.github.com/repos/octo/files");
    return reply;
}

} // namespace

Q_DECLARE_METATYPE(GithubReply)
Q_DECLARE_METATYPE(Route)

//! GitHub's answers as a person reads them: one row per answer of the table, the part a person
//! acts on first, GitHub's own words where they are the point, and never the status alone.
class TestGithubErrors final : public QObject
{
    Q_OBJECT

private slots:
    void readsEachAnswerAsAPersonActsOnIt_data()
    {
        QTest::addColumn<GithubReply>("reply");
        QTest::addColumn<Route>("route");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("words");

        const QByteArray notFound = said(QStringLiteral("Not Found"));
        QTest::newRow("401") << answer(401, said(QStringLiteral("Bad credentials"))) << Route::Repository
                             << qint64(-1) << "GitHub does not accept the token: check GITHUB_TOKEN.";
        QTest::newRow("404 repository")
            << answer(404, notFound) << Route::Repository << qint64(-1)
            << "Repository octo/files not found: check GITHUB_USERNAME and GITHUB_REPO_NAME, and that "
               "GITHUB_TOKEN can see it.";
        QTest::newRow("404 while committing")
            << answer(404, notFound) << Route::Contents << qint64(5)
            << "Repository octo/files not found: check GITHUB_USERNAME and GITHUB_REPO_NAME, and that "
               "GITHUB_TOKEN can see it.";
        QTest::newRow("403 without a limit")
            << answer(403, said(QStringLiteral("Resource not accessible by personal access token")))
            << Route::Contents << qint64(5)
            << "The token cannot write to octo/files: check GITHUB_TOKEN's access to it. GitHub says: "
               "Resource "
               "not accessible by personal access token";
        QTest::newRow("403 retry-after")
            << answer(403, said(QStringLiteral("You have exceeded a secondary rate limit.")),
                      {{"Retry-After", "60"}})
            << Route::Contents << qint64(5) << "GitHub's rate limit: try again in 60 s.";
        QTest::newRow("403 limit spent")
            << answer(403, said(QStringLiteral("API rate limit exceeded")),
                      {{"X-RateLimit-Remaining", "0"}, {"X-RateLimit-Reset", QByteArray::number(kReset)}})
            << Route::Repository << qint64(-1) << "GitHub's rate limit: try again after " + kResetClock + ".";
        QTest::newRow("429 retry-after") << answer(429, {}, {{"retry-after", "7"}}) << Route::ReleaseAsset
                                         << qint64(5) << "GitHub's rate limit: try again in 7 s.";
        QTest::newRow("429 bare") << answer(429) << Route::Repository << qint64(-1)
                                  << "GitHub's rate limit: try again later.";
        QTest::newRow("409") << answer(409, said(QStringLiteral("is at 3d2e1f but expected 9a8b7c")))
                             << Route::Contents << qint64(5)
                             << "GitHub says: is at 3d2e1f but expected 9a8b7c";
        QTest::newRow("422 on lines")
            << answer(422, said(QStringLiteral("Invalid request.\n\n\"sha\" wasn't supplied.")))
            << Route::Contents << qint64(5) << "GitHub says: Invalid request. \"sha\" wasn't supplied.";
        QTest::newRow("422 with its errors")
            << answer(422, validationFailed()) << Route::Repository << qint64(-1)
            << "GitHub says: Validation Failed (tag_name already_exists; name is odd)";
        QTest::newRow("422 without words") << answer(422, "<html></html>") << Route::Repository << qint64(-1)
                                           << "GitHub says: the request cannot be done (422).";
        QTest::newRow("413 committing")
            << answer(413) << Route::Contents << qint64(47'400'000)
            << "Too large for GitHub: 45.2 MiB refused (limit 100 MiB, less in practice); lower "
               "GITHUB_CONTENTS_MAX_MB to send it as a release asset.";
        QTest::newRow("422 body too large")
            << answer(422, said(QStringLiteral("Sorry, your request was too large."))) << Route::Contents
            << qint64(47'400'000)
            << "Too large for GitHub: 45.2 MiB refused (limit 100 MiB, less in practice); lower "
               "GITHUB_CONTENTS_MAX_MB to send it as a release asset.";
        QTest::newRow("413 asset") << answer(413) << Route::ReleaseAsset << (qint64(5) << 30)
                                   << "Too large for GitHub: 5 GiB (limit 2 GiB per release asset).";
        QTest::newRow("500") << answer(500, said(QStringLiteral("Server Error"))) << Route::Contents
                             << qint64(5) << "GitHub is having trouble (500): try again in a while.";
        QTest::newRow("502 html") << answer(502, "<html>Unicorn!</html>") << Route::ReleaseAsset << qint64(5)
                                  << "GitHub is having trouble (502): try again in a while.";
        QTest::newRow("400") << answer(400, said(QStringLiteral("Problems parsing JSON")))
                             << Route::Repository << qint64(-1)
                             << "GitHub refused the request (400): Problems parsing JSON";
        QTest::newRow("dropped") << noAnswer(QNetworkReply::RemoteHostClosedError) << Route::Contents
                                 << qint64(5)
                                 << "The connection to GitHub dropped: check the network and try again.";
        QTest::newRow("dropped under an upload")
            << noAnswer(QNetworkReply::UnknownNetworkError) << Route::Contents << qint64(5)
            << "The connection to GitHub dropped: check the network and try again.";
        QTest::newRow("dns") << noAnswer(QNetworkReply::HostNotFoundError) << Route::Repository << qint64(-1)
                             << "GitHub's address api.github.com was not found: check the network and "
                                "GITHUB_API_BASE_URL.";
        QTest::newRow("refused") << noAnswer(QNetworkReply::ConnectionRefusedError) << Route::Repository
                                 << qint64(-1)
                                 << "GitHub could not be reached at api.github.com: check the network and "
                                    "GITHUB_API_BASE_URL.";
        QTest::newRow("tls")
            << noAnswer(QNetworkReply::SslHandshakeFailedError) << Route::Repository << qint64(-1)
            << "No secure connection to api.github.com: check the network (a proxy or a wrong "
               "system clock can cause this).";
        QTest::newRow("silence") << noAnswer(QNetworkReply::OperationCanceledError,
                                             GithubReply::Failure::TimedOut)
                                 << Route::Contents << qint64(5)
                                 << "GitHub did not answer for 60 seconds: check the network and try again.";
        QTest::newRow("redirect elsewhere")
            << noAnswer(QNetworkReply::NoError, GithubReply::Failure::RedirectRefused) << Route::Contents
            << qint64(5)
            << "GitHub sent the request to another address; it was not followed, so the token stayed with "
               "GitHub.";
        QTest::newRow("a loop of redirects")
            << noAnswer(QNetworkReply::TooManyRedirectsError, GithubReply::Failure::RedirectLoop)
            << Route::Repository << qint64(-1)
            << "GitHub's redirects went round in a loop; the request was given up: try again later.";
        QTest::newRow("redirects without end")
            << noAnswer(QNetworkReply::TooManyRedirectsError, GithubReply::Failure::RedirectRefused)
            << Route::Repository << qint64(-1)
            << "GitHub redirected the request more than 5 times; it was given up: try again later.";
        QTest::newRow("an answer past its limit") <<
            [] {
                GithubReply reply = noAnswer(QNetworkReply::NoError, GithubReply::Failure::TimedOut);
                reply.limit = GithubReply::Limit::Answer;
                reply.timeout = std::chrono::milliseconds(120000);
                return reply;
            }() << Route::Contents << qint64(5)
                                                  << "GitHub took longer than 120 seconds to answer: check "
                                                     "the network and try again.";
        QTest::newRow("other network failure")
            << noAnswer(QNetworkReply::TemporaryNetworkFailureError) << Route::Contents << qint64(5)
            << "The network failed on the way to GitHub: check the network and try again (the network "
               "layer's words).";
    }

    void readsEachAnswerAsAPersonActsOnIt()
    {
        QFETCH(GithubReply, reply);
        QFETCH(Route, route);
        QFETCH(qint64, size);
        QFETCH(QString, words);

        const GithubErrors::Context context{route, QStringLiteral("octo/files"), size};
        QCOMPARE(GithubErrors::describe(reply, context), words);
        try {
            GithubErrors::raise(reply, context);
        } catch (const ReplyError &error) {
            QVERIFY(reply.answered());
            QCOMPARE(error.status(), reply.status);
            QCOMPARE(error.message(), words);
        } catch (const NetworkError &error) {
            QVERIFY(!reply.answered());
            QCOMPARE(error.message(), words);
        }
    }
};

QTEST_GUILESS_MAIN(TestGithubErrors)
#include "tst_github_errors.moc"
