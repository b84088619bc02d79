// SPDX-License-Identifier: MIT
#include <utility>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include "platform/os.h"
#include "support/held_scheduler.h"
#include "support/share_fixture.h"

using testing::ShareFixture;
using testing::ShareOutcome;

namespace {

enum class Side
{
    GitHub,
    //! GitHub's uploads origin: every archive goes as a release asset.
    Uploads,
    Shortener,
};

//! How the share ends for the user.
enum class Ending
{
    ShortLink,       //!< the short link is shown
    DownloadAddress, //!< the long download address is shown instead
    Failure,         //!< the idle look and the failure toast with the reason
};

// The progress lines, with their times and addresses left out.
const QStringList kZipLines{"Started Zipping Files", "Finished Zipping Files"};
const QStringList kShortenerAsked = kZipLines + QStringList{"POST::"};
const QStringList kShortenerAnswered = kShortenerAsked + QStringList{"Last request took", "Request :"};

// Recognisable wherever it might leak: a log line, the daily file, a reason, a request elsewhere.
const QString kCanaryToken = QStringLiteral("ghp_SECRET_canary_4f1d9a7c2e6b8053");
// Stands for the origin of a second stand-in that the first one redirects the upload to.
const QString kElsewhere = QStringLiteral("ELSEWHERE");

const int kSmallFile = 0;
// Big enough that a connection dropped as the request starts to arrive cuts the body short.
const int kLargeFile = 4 << 20;

QString progressLine(const QString &message)
{
    for (const char *prefix : {"POST::", "Last request took", "Request :"}) {
        if (message.startsWith(QLatin1String(prefix)))
            return QString::fromLatin1(prefix);
    }
    return message;
}

//! A reason the user is shown, where a trailing "*" stands for the words of the network layer.
bool matches(const QString &actual, const QString &pattern)
{
    return pattern.endsWith(u'*') ? actual.startsWith(pattern.chopped(1)) : actual == pattern;
}

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    std::uint32_t state = 0x9e3779b9u;
    for (char &byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = char(state >> 24);
    }
    return bytes;
}

} // namespace

Q_DECLARE_METATYPE(Side)
Q_DECLARE_METATYPE(Ending)

//! Every way the two web services can fail a share, one row each, driven through the stand-in's
//! switches and started as the screen starts a share: what the share state shows afterwards, the
//! reason the user is told, the log lines, and that the next share succeeds. The test process is
//! the program here, so a row that crashed it would end the whole run. Every row runs with a
//! recognisable token and the daily log file of Windows, and the token must show up nowhere: not
//! in a developer log entry, a daily log record or a reason, nor at another origin.
class TestFaultMatrix final : public QObject
{
    Q_OBJECT

private slots:
    void init() { platform::setOsOverride(platform::Os::Windows); }
    void cleanup() { platform::setOsOverride(std::nullopt); }

    void everyFaultEndsWellAndTheNextShareSucceeds_data()
    {
        QTest::addColumn<Side>("side");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("serverToken");
        QTest::addColumn<int>("fileBytes");
        QTest::addColumn<Ending>("ending");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QStringList>("errorLines");
        QTest::addColumn<QStringList>("progressLines");

        const auto gitHubRefuses = [](const char *name, const QString &fault, const QString &reason,
                                      const QString &serverToken = QString(), int fileBytes = kSmallFile) {
            QTest::newRow(name) << Side::GitHub << fault << serverToken << fileBytes << Ending::Failure
                                << reason << QStringList() << kZipLines;
        };
        const auto shortenerFails = [](const char *name, const QString &fault, const QStringList &errorLines,
                                       const QStringList &progressLines) {
            QTest::newRow(name) << Side::Shortener << fault << QString() << kSmallFile
                                << Ending::DownloadAddress << QString() << errorLines << progressLines;
        };

        QTest::newRow("no fault") << Side::GitHub << QString() << QString() << kSmallFile << Ending::ShortLink
                                  << QString() << QStringList() << kShortenerAnswered;

        gitHubRefuses("github 400", "status=400&message=Problems parsing JSON",
                      "GitHub refused the request (400): Problems parsing JSON");
        gitHubRefuses("github 401", QString(), "GitHub does not accept the token: check GITHUB_TOKEN.",
                      "a-token-the-stand-in-wants");
        gitHubRefuses("github 403", "status=403&message=Resource not accessible by personal access token",
                      "The token cannot write to velmo-demo/shared-files: check GITHUB_TOKEN's access to it. "
                      "GitHub says: Resource not accessible by personal access token");
        const qint64 reset = 1893456000;
        gitHubRefuses("github 403 rate limit",
                      "status=403&header=X-RateLimit-Remaining: 0&header=X-RateLimit-Reset: " +
                          QString::number(reset),
                      "GitHub's rate limit: try again after " +
                          QDateTime::fromSecsSinceEpoch(reset).toString("HH:mm") + ".");
        gitHubRefuses(
            "github 404", "status=404&message=Not Found",
            "Repository velmo-demo/shared-files not found: check GITHUB_USERNAME and GITHUB_REPO_NAME, "
            "and that GITHUB_TOKEN can see it.");
        gitHubRefuses("github 409", "status=409&message=is at 3d2e1f but expected 9a8b7c&request=PUT /repos",
                      "GitHub says: is at 3d2e1f but expected 9a8b7c");
        gitHubRefuses("github 422",
                      "status=422&message=Invalid request.\n\n\"sha\" wasn't supplied.&request=PUT /repos",
                      "GitHub says: Invalid request. \"sha\" wasn't supplied.");
        gitHubRefuses("github 429 retry-after", "status=429&retry-after=30",
                      "GitHub's rate limit: try again in 30 s.");
        gitHubRefuses("github 500", "status=500", "GitHub is having trouble (500): try again in a while.");
        gitHubRefuses("github 502 html", "status=502&body=<html><h1>502 Bad Gateway</h1></html>",
                      "GitHub is having trouble (502): try again in a while.");
        gitHubRefuses("github not JSON", "malformed=not-json",
                      "GitHub's reply to the upload could not be read (201): it is not JSON");
        gitHubRefuses("github JSON list", "malformed=json-list",
                      "GitHub's reply to the upload could not be read (201): it is not a JSON object");
        gitHubRefuses("github content not an object", "malformed=content-wrong-type",
                      "GitHub's reply to the upload could not be read (201): it names no created file");
        gitHubRefuses(
            "github no download_url", "malformed=missing-download-url",
            "GitHub's reply to the upload could not be read (201): the file has no download address");
        gitHubRefuses("github closed mid-upload", "close=1&request=PUT /repos",
                      "The connection to GitHub dropped: check the network and try again.", QString(),
                      kLargeFile);
        gitHubRefuses("github never answers", "hang=1",
                      "GitHub did not answer for 1500 ms: check the network and try again.");
        gitHubRefuses("github redirects to another origin", "redirect=" + kElsewhere,
                      "GitHub sent the request to another address; it was not followed, so the token stayed "
                      "with GitHub.");

        const auto uploadsRefuse = [](const char *name, const QString &fault, const QString &reason,
                                      int fileBytes = kSmallFile) {
            QTest::newRow(name) << Side::Uploads << fault << QString() << fileBytes << Ending::Failure
                                << reason << QStringList() << kZipLines;
        };
        uploadsRefuse("uploads 500", "status=500", "GitHub is having trouble (500): try again in a while.");
        uploadsRefuse("uploads 413", "status=413", "Too large for GitHub: *");
        uploadsRefuse("uploads closed mid-upload", "close=1",
                      "The connection to GitHub dropped: check the network and try again.", kLargeFile);
        uploadsRefuse("uploads never answer", "hang=1",
                      "GitHub did not answer for 1500 ms: check the network and try again.");

        shortenerFails("shortener 200", "status=200", {"Post Request Failed. :: 200"}, kShortenerAnswered);
        shortenerFails("shortener 400", "status=400",
                       {"Post Request Failed. :: The link shortener refused the request (400)"},
                       kShortenerAsked);
        shortenerFails("shortener 500", "status=500",
                       {"Post Request Failed. :: The link shortener refused the request (500)"},
                       kShortenerAsked);
        shortenerFails("shortener 201 not JSON", "malformed=not-json",
                       {"Short link unavailable; sharing the download address. :: The link shortener's reply "
                        "could not be read: it is not JSON"},
                       kShortenerAnswered);
        shortenerFails("shortener 201 without result", "malformed=no-result",
                       {"Short link unavailable; sharing the download address. :: The link shortener's reply "
                        "could not be read: it has no \"result\""},
                       kShortenerAnswered);
        shortenerFails("shortener 201 empty link", "status=201&body={\"result\":{\"full_short_link\":\"\"}}",
                       {}, kShortenerAnswered);
        shortenerFails(
            "shortener never answers", "hang=1",
            {"Post Request Failed. :: The link shortener did not answer within 1500 ms; the request was "
             "stopped."},
            kShortenerAsked);
    }

    void everyFaultEndsWellAndTheNextShareSucceeds()
    {
        QFETCH(Side, side);
        QFETCH(QString, fault);
        QFETCH(QString, serverToken);
        QFETCH(int, fileBytes);
        QFETCH(Ending, ending);
        QFETCH(QString, reason);
        QFETCH(QStringList, errorLines);
        QFETCH(QStringList, progressLines);

        QTemporaryDir temporaryFolder;
        const testing::HeldScheduler logWrites;
        LoggerSeams seams = LoggerSeams::system();
        seams.now = [now = ShareFixture::Options().now] {
            return now;
        };
        seams.schedule = logWrites.seam();
        seams.temporaryDirectory = [folder = temporaryFolder.path()] {
            return std::optional(folder);
        };

        ShareFixture::Options options;
        options.token = kCanaryToken;
        options.loggerSeams = seams;
        // In use the upload may be silent for 60 s and a shortener's request take 10 s; short limits
        // let a silent server be met quickly (and still leave the in-process stand-in time to take a
        // whole upload under a sanitizer).
        options.transferTimeout = std::chrono::milliseconds(1500);
        options.shortenerTimeLimit = std::chrono::milliseconds(1500);
        ShareFixture fixture(options);
        if (side == Side::Uploads)
            fixture.setSettingsText(QStringLiteral("GITHUB_CONTENTS_MAX_MB=0\n") + fixture.settingsText());
        StandInServer &server = fixture.server();
        if (!serverToken.isEmpty())
            server.setToken(serverToken);
        StandInServer elsewhere;
        elsewhere.setToken(kCanaryToken);
        QVERIFY(elsewhere.start());
        fault.replace(kElsewhere,
                      QString::fromLatin1(QUrl::toPercentEncoding(elsewhere.origin().toString())));
        if (!fault.isEmpty()) {
            QString problem;
            const std::optional<StandInFault> switched = StandInFault::fromQuery(QUrlQuery(fault), &problem);
            QVERIFY2(switched, qPrintable(problem));
            server.setFault(side == Side::GitHub    ? StandInServer::Service::GitHub
                            : side == Side::Uploads ? StandInServer::Service::Uploads
                                                    : StandInServer::Service::Shortener,
                            *switched);
        }
        const QByteArray smallFile("%PDF-1.7 a report");
        const QList<QUrl> drop{QUrl::fromLocalFile(
            fixture.writeFile("report.pdf", fileBytes == kSmallFile ? smallFile : randomBytes(fileBytes)))};

        const ShareOutcome outcome = fixture.shareThroughNotifier(drop);

        // The share state: nothing left busy, the archive's name kept.
        QCOMPARE(outcome.loading, false);
        QCOMPARE(outcome.zipping, false);
        QVERIFY2(outcome.fileName.startsWith("report_pdf_") && outcome.fileName.endsWith(".zip"),
                 qPrintable(outcome.fileName));

        // What the user sees.
        const QString origin = server.origin().toString();
        switch (ending) {
        case Ending::Failure:
            QVERIFY2(!outcome.finished, "a failed share was announced as finished");
            QVERIFY2(outcome.failure && matches(*outcome.failure, reason),
                     qPrintable(outcome.failure.value_or("no failure announced")));
            QCOMPARE(outcome.link, std::nullopt);
            errorLines = {*outcome.failure + " :: " + *outcome.failure};
            break;
        case Ending::ShortLink:
        case Ending::DownloadAddress: {
            QVERIFY2(outcome.finished && !outcome.failure, qPrintable(outcome.failure.value_or("no end")));
            QVERIFY(outcome.link);
            if (ending == Ending::ShortLink) {
                QVERIFY2(outcome.link->startsWith(origin + "/s/"), qPrintable(*outcome.link));
            } else {
                QCOMPARE(server.storedPaths().size(), 1);
                const QString folder = server.storedPaths().first().section(u'/', 2, 2);
                QCOMPARE(*outcome.link,
                         origin + "/raw/velmo-demo/shared-files/main/" + folder + u'/' + outcome.fileName);
            }
            break;
        }
        }

        // The log: every failure once at error level, the progress lines in order.
        QStringList errors;
        QStringList progress;
        for (const DeveloperLogEntry &entry : fixture.entries()) {
            if (entry.level == LogLevel::Error)
                errors << entry.message + " :: " + entry.error.value_or("null");
            else if (entry.level == LogLevel::Debug)
                progress << progressLine(entry.message);
        }
        QCOMPARE(errors, errorLines);
        QCOMPARE(progress, progressLines);

        // The program goes on: the next share succeeds once the service behaves.
        server.clearFaults();
        server.setToken(fixture.options().token);
        const ShareOutcome next =
            fixture.shareThroughNotifier({QUrl::fromLocalFile(fixture.writeFile("next.txt", smallFile))});
        QVERIFY2(next.finished && !next.failure, qPrintable(next.failure.value_or("no end")));
        QVERIFY2(next.link && next.link->startsWith(origin + "/s/"), qPrintable(next.link.value_or("none")));
        QCOMPARE(next.loading, false);
        QCOMPARE(next.zipping, false);

        // The token stayed secret, in the failing run and in the one that followed.
        QVERIFY(!outcome.failure.value_or(QString()).contains(kCanaryToken));
        QVERIFY(!fixture.logged(kCanaryToken));
        const std::optional<QString> dailyFile = logger().outputPrinter()->logFilePath();
        QVERIFY2(dailyFile, "the daily log file was not opened");
        logWrites.runAll();
        QFile file(*dailyFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString records = QString::fromUtf8(file.readAll());
        QVERIFY2(records.contains("MESSAGE : 14:05:09.25 :: Started Zipping Files"), qPrintable(records));
        if (outcome.failure)
            QVERIFY(records.contains("ERROR : " + *outcome.failure + '\n'));
        QVERIFY(!records.contains(kCanaryToken));
        for (const StandInServer::Request &request : elsewhere.requests()) {
            for (const auto &[name, value] : request.headers)
                QVERIFY2(!value.contains(kCanaryToken.toUtf8()), name.constData());
        }
    }
};

QTEST_GUILESS_MAIN(TestFaultMatrix)
#include "tst_fault_matrix.moc"
