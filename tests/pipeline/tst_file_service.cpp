// SPDX-License-Identifier: MIT
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include "services/history_service.h"
#include "support/archive_readers.h"
#include "support/share_fixture.h"

using testing::failureText;
using testing::runToEnd;
using testing::ShareFixture;

namespace {

QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

//! Every change of the share state, in order, as "field=value" ("link=absent" when cleared).
class StateRecorder
{
public:
    explicit StateRecorder(FileService &service) : m_service(service)
    {
        QObject::connect(&service.state(), &ShareState::loadingChanged, &m_context,
                         [this] { m_changes << QStringLiteral("loading=") + flag(m_service.loading()); });
        QObject::connect(&service.state(), &ShareState::zippingChanged, &m_context,
                         [this] { m_changes << QStringLiteral("zipping=") + flag(m_service.zipping()); });
        QObject::connect(&service.state(), &ShareState::fileNameChanged, &m_context,
                         [this] { m_changes << QStringLiteral("fileName=") + m_service.fileName(); });
        QObject::connect(&service.state(), &ShareState::linkChanged, &m_context, [this] {
            m_changes << QStringLiteral("link=") + m_service.link().value_or(QStringLiteral("absent"));
        });
    }

    [[nodiscard]] QStringList changes() const { return m_changes; }
    void clear() { m_changes.clear(); }

private:
    FileService &m_service;
    QObject m_context;
    QStringList m_changes;
};

struct State
{
    bool loading;
    bool zipping;
    QString fileName;
    std::optional<QString> link;
};

State stateOf(const FileService &service)
{
    return {service.loading(), service.zipping(), service.fileName(), service.link()};
}

// GitHub's name for a file's bytes.
QByteArray gitBlobSha(const QByteArray &bytes)
{
    QCryptographicHash hash(QCryptographicHash::Sha1);
    hash.addData("blob " + QByteArray::number(bytes.size()) + '\0');
    hash.addData(bytes);
    return hash.result().toHex();
}

} // namespace

//! The share flow: the phases a run goes through, in order, from a drop or the dialog; the runs
//! that change nothing; failures that leave nothing busy; runs that overlap, of which the newest
//! still busy owns the state; and a cancel while the archive is built or sent, which stops every
//! busy run.
class TestFileService final : public QObject
{
    Q_OBJECT

private:
    static QList<QUrl> urlsOf(const QStringList &paths)
    {
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        return urls;
    }

private slots:
    void goesThroughThePhasesOfADropInOrder()
    {
        ShareFixture fixture;
        FileService &files = fixture.files();
        StateRecorder recorder(files);
        const QStringList paths{fixture.writeFile("first.tar.gz", "one"),
                                fixture.writeFile("sub/second.txt", "two")};

        const auto outcome = runToEnd(files.getLinkFromDroppedFiles(urlsOf(paths)));
        QVERIFY2(!outcome->failure, qPrintable(failureText(outcome->failure)));
        const QString archive = files.fileName();
        QVERIFY2(archive.startsWith("first_tar_gz_") && archive.endsWith(".zip") &&
                     archive.size() == 13 + 15 + 4,
                 qPrintable(archive));
        const QString link = files.link().value_or(QString());
        QVERIFY(link.startsWith(fixture.server().origin().toString() + "/s/"));
        QCOMPARE(recorder.changes(), (QStringList{"loading=true", "zipping=true", "fileName=" + archive,
                                                  "zipping=false", "loading=false", "link=" + link}));
        QVERIFY(fixture.server().storedPaths().first().endsWith(u'/' + archive));

        // Kept in the history as GitHub holds it, the blob sha being the one a delete must name.
        const QList<HistoryEntry> &kept = locator().get<HistoryService>().entries();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept[0].firstFileName, QStringLiteral("first.tar.gz"));
        QCOMPARE(kept[0].fileCount, 2);
        QCOMPARE(kept[0].archiveName, archive);
        const UploadedShare &share = kept[0].share;
        QCOMPARE(share.link, link);
        QCOMPARE(share.storage, UploadedShare::Storage::Contents);
        QCOMPARE(QStringList({share.owner, share.repo}),
                 QStringList({fixture.options().owner, fixture.options().repo}));
        const QString stored = fixture.server().storedPaths().first();
        QCOMPARE(share.owner + u'/' + share.repo + u'/' + share.path, stored);
        const QByteArray bytes =
            fixture.server().storedFile(share.owner, share.repo, share.path).value_or(QByteArray());
        QCOMPARE(share.size, bytes.size());
        QCOMPARE(share.blobSha, QString::fromLatin1(gitBlobSha(bytes)));
        QVERIFY(share.downloadUrl.endsWith(u'/' + archive));

        // The next run starts by clearing what the last one left.
        recorder.clear();
        const auto again = runToEnd(files.getLinkFromDroppedFiles(urlsOf({paths[1]})));
        QVERIFY(!again->failure);
        QCOMPARE(recorder.changes().mid(0, 5), (QStringList{"link=absent", "fileName=", "loading=true",
                                                            "zipping=true", "fileName=" + files.fileName()}));
        QVERIFY(files.fileName().startsWith("second_txt_"));
    }

    void waitsForTheDialogWithTheLinkAlreadyCleared()
    {
        ShareFixture fixture;
        FileService &files = fixture.files();
        const QString path = fixture.writeFile("photo.jpg", "jpeg");
        fixture.dialog().answer(QStringList{path});
        QVERIFY(!runToEnd(files.getLinkFromFilePicker())->failure);
        const State finished = stateOf(files);
        QVERIFY(finished.link.has_value());

        fixture.dialog().answer(QStringList{path});
        fixture.dialog().hold();
        StateRecorder recorder(files);
        const auto outcome = testing::start(files.getLinkFromFilePicker());
        QCOMPARE(fixture.dialog().timesOpened(), 2);
        QCOMPARE(recorder.changes(), QStringList{"link=absent"});
        QCOMPARE(files.fileName(), finished.fileName);
        QCOMPARE(files.loading(), false);

        fixture.dialog().release();
        QTRY_VERIFY(outcome->finished);
        QVERIFY(!outcome->failure);
        QVERIFY(files.fileName().startsWith("photo_jpg_"));
        QVERIFY(files.fileName() != finished.fileName);
        QVERIFY(files.link().has_value());
    }

    void changesOnlyTheLinkWhenNothingIsShared_data()
    {
        QTest::addColumn<bool>("dialog");
        QTest::newRow("cancelled dialog") << true;
        QTest::newRow("empty drop") << false;
    }

    void changesOnlyTheLinkWhenNothingIsShared()
    {
        QFETCH(bool, dialog);

        ShareFixture fixture;
        FileService &files = fixture.files();
        QVERIFY(!runToEnd(files.getLinkFromDroppedFiles(urlsOf({fixture.writeFile("a.txt", "a")})))->failure);
        const QString archive = files.fileName();
        const qsizetype requests = fixture.server().requests().size();

        StateRecorder recorder(files);
        fixture.dialog().answer(std::nullopt);
        const auto outcome =
            runToEnd(dialog ? files.getLinkFromFilePicker() : files.getLinkFromDroppedFiles({}));
        QVERIFY(outcome->finished && !outcome->failure);
        QCOMPARE(recorder.changes(), QStringList{"link=absent"});
        QCOMPARE(files.fileName(), archive);
        QCOMPARE(files.loading(), false);
        QCOMPARE(files.zipping(), false);
        QCOMPARE(fixture.server().requests().size(), requests);
    }

    void sharesADroppedFolderWithItsTree()
    {
        ShareFixture fixture;
        FileService &files = fixture.files();
        fixture.writeFile("Photos/beach.jpg", "beach");
        fixture.writeFile("Photos/2024/snow.jpg", "snow");
        fixture.writeFile("Photos/2024/.thumbs", "thumbs");
        const QString folder = fixture.filesFolder() + QStringLiteral("/Photos");
        const QString beside = fixture.writeFile("notes.txt", "notes");

        // A file manager may hand over a folder's address with a closing "/".
        const auto outcome = runToEnd(
            files.getLinkFromDroppedFiles({QUrl::fromLocalFile(folder + u'/'), QUrl::fromLocalFile(beside)}));
        QVERIFY2(!outcome->failure, qPrintable(failureText(outcome->failure)));
        QVERIFY2(files.fileName().startsWith("Photos_"), qPrintable(files.fileName()));

        const QList<HistoryEntry> &kept = locator().get<HistoryService>().entries();
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept[0].firstFileName, QStringLiteral("Photos"));
        QCOMPARE(kept[0].fileCount, 2);
        QCOMPARE(kept[0].folderFiles, 3);

        const UploadedShare &share = kept[0].share;
        QTemporaryDir received;
        const QString archive = received.filePath(kept[0].archiveName);
        QFile out(archive);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(fixture.server().storedFile(share.owner, share.repo, share.path).value_or(QByteArray()));
        out.close();
        const QStringList problems =
            ArchiveReaders::checkWithPython(archive, {{"Photos/2024/.thumbs", "thumbs"},
                                                      {"Photos/2024/snow.jpg", "snow"},
                                                      {"Photos/beach.jpg", "beach"},
                                                      {"notes.txt", "notes"}});
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u'\n')));
    }

    void leavesNothingBusyWhenARunFails_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("archiveExists");

        QTest::newRow("a missing file among files") << "file+missing" << false;
        QTest::newRow("not a local file") << "remote" << false;
        QTest::newRow("a dialog entry without path") << "dialog-empty" << false;
        QTest::newRow("upload refused") << "refused" << true;
        QTest::newRow("upload without answer") << "hang" << true;
    }

    void leavesNothingBusyWhenARunFails()
    {
        QFETCH(QString, input);
        QFETCH(bool, archiveExists);

        ShareFixture::Options options;
        options.transferTimeout = std::chrono::milliseconds(1500);
        ShareFixture fixture(options);
        FileService &files = fixture.files();
        const QString file = fixture.writeFile("doc.txt", "text");
        if (input == u"refused")
            fixture.server().setToken("not-the-token");
        if (input == u"hang")
            fixture.server().setFault(StandInServer::Service::GitHub,
                                      *StandInFault::fromQuery(QUrlQuery("hang=1"), nullptr));
        QList<QUrl> drop;
        if (input == u"file+missing")
            drop = urlsOf({file, fixture.filesFolder() + QStringLiteral("/gone.txt")});
        else if (input == u"remote")
            drop = {QUrl("https://example.org/doc.txt")};
        else
            drop = urlsOf({file});

        StateRecorder recorder(files);
        fixture.dialog().answer(QStringList{file, QString()});
        const auto outcome = runToEnd(input == u"dialog-empty" ? files.getLinkFromFilePicker()
                                                               : files.getLinkFromDroppedFiles(drop));
        QVERIFY(outcome->finished);
        QVERIFY(outcome->failure);
        QVERIFY(!failureText(outcome->failure).contains(fixture.options().token));

        QCOMPARE(files.loading(), false);
        QCOMPARE(files.zipping(), false);
        QCOMPARE(files.link(), std::nullopt);
        QVERIFY(locator().get<HistoryService>().entries().isEmpty());
        if (archiveExists) {
            QVERIFY(files.fileName().startsWith("doc_txt_"));
            QCOMPARE(recorder.changes(),
                     (QStringList{"loading=true", "zipping=true", "fileName=" + files.fileName(),
                                  "zipping=false", "loading=false"}));
        } else {
            QCOMPARE(files.fileName(), QString());
            QCOMPARE(recorder.changes(),
                     (QStringList{"loading=true", "zipping=true", "loading=false", "zipping=false"}));
        }
    }

    void finishesWithTheDownloadAddressWhenShorteningFails()
    {
        ShareFixture fixture;
        fixture.server().setFault(StandInServer::Service::Shortener,
                                  *StandInFault::fromQuery(QUrlQuery("malformed=no-result"), nullptr));
        FileService &files = fixture.files();
        QVERIFY(!runToEnd(files.getLinkFromDroppedFiles(urlsOf({fixture.writeFile("a.txt", "a")})))->failure);
        QCOMPARE(files.loading(), false);
        const QString link = files.link().value_or(QString());
        QVERIFY2(link.startsWith(fixture.server().origin().toString() + "/raw/velmo-demo/shared-files/main/"),
                 qPrintable(link));
        QVERIFY(link.endsWith(u'/' + files.fileName()));
    }

    void theNewestRunOwnsTheState_data()
    {
        QTest::addColumn<QString>("olderFault");
        QTest::addColumn<QString>("newerFault");
        QTest::addColumn<bool>("olderFails");
        QTest::addColumn<bool>("olderShownAgain");

        // The older run commits a small file, the newer uploads a release asset: each answer is
        // timed on its own.
        QTest::newRow("the older ends first") << "delay=300&request=PUT /repos"
                                              << "delay=1500" << false << false;
        QTest::newRow("the newer ends first")
            << "delay=1500&request=PUT /repos" << QString() << false << true;
        QTest::newRow("the older fails") << "status=500&delay=300&request=PUT /repos"
                                         << "delay=1500" << true << false;
    }

    void theNewestRunOwnsTheState()
    {
        QFETCH(QString, olderFault);
        QFETCH(QString, newerFault);
        QFETCH(bool, olderFails);
        QFETCH(bool, olderShownAgain);

        ShareFixture fixture;
        fixture.setSettingsText("GITHUB_CONTENTS_MAX_MB=1\n" + fixture.settingsText());
        fixture.server().setFault(StandInServer::Service::GitHub,
                                  *StandInFault::fromQuery(QUrlQuery(olderFault), nullptr));
        if (!newerFault.isEmpty())
            fixture.server().setFault(StandInServer::Service::Uploads,
                                      *StandInFault::fromQuery(QUrlQuery(newerFault), nullptr));
        FileService &files = fixture.files();
        QList<UploadedShare> shared;
        connect(&files, &FileService::shared, this,
                [&shared](const UploadedShare &share) { shared << share; });
        const QString small = fixture.writeFile("small.txt", "1");
        // Incompressible, so its archive is larger than the threshold too.
        QByteArray large(1536 * 1024, Qt::Uninitialized);
        std::uint32_t state = 5;
        for (char &byte : large) {
            state = state * 1664525u + 1013904223u;
            byte = char(state >> 24);
        }
        const QString big = fixture.writeFile("large.bin", large);

        const auto older = testing::start(files.getLinkFromDroppedFiles(urlsOf({small})));
        QTRY_COMPARE(fixture.server().requestsTo(StandInServer::Service::GitHub).size(), 2);
        QVERIFY(files.loading() && !files.zipping());
        const QString olderArchive = files.fileName();

        StateRecorder recorder(files);
        const auto newer = testing::start(files.getLinkFromDroppedFiles(urlsOf({big})));
        QTRY_VERIFY_WITH_TIMEOUT(older->finished && newer->finished, 20000);
        QCOMPARE(bool(older->failure), olderFails);
        QVERIFY2(!newer->failure, qPrintable(failureText(newer->failure)));

        const auto newerShare = std::find_if(shared.cbegin(), shared.cend(), [](const UploadedShare &share) {
            return share.storage == UploadedShare::Storage::ReleaseAsset;
        });
        QVERIFY(newerShare != shared.cend());
        QCOMPARE(newerShare->assetName.left(10), QStringLiteral("large_bin_"));
        QString newerArchive;
        for (const HistoryEntry &entry : locator().get<HistoryService>().entries()) {
            if (entry.share.storage == UploadedShare::Storage::ReleaseAsset)
                newerArchive = entry.archiveName;
        }
        QVERIFY2(newerArchive.startsWith("large_bin_"), qPrintable(newerArchive));
        const QString link = newerShare->link;
        if (olderShownAgain) {
            // The newer run's phases and link; then the older one, still busy, shows again until
            // it ends with its own link.
            const auto olderShare =
                std::find_if(shared.cbegin(), shared.cend(), [](const UploadedShare &share) {
                    return share.storage == UploadedShare::Storage::Contents;
                });
            QVERIFY(olderShare != shared.cend());
            QCOMPARE(recorder.changes(),
                     (QStringList{"fileName=", "zipping=true", "fileName=" + newerArchive, "zipping=false",
                                  "fileName=" + olderArchive, "link=" + link, "loading=false",
                                  "link=" + olderShare->link}));
            QCOMPARE(files.link(), std::optional<QString>(olderShare->link));
        } else {
            // Only the newer run's phases and link: the older one ended unshown.
            QCOMPARE(files.fileName(), newerArchive);
            QCOMPARE(recorder.changes(), (QStringList{"fileName=", "zipping=true", "fileName=" + newerArchive,
                                                      "zipping=false", "loading=false", "link=" + link}));
            QCOMPARE(files.link(), std::optional<QString>(link));
        }
        // The older run's share, when it made one, still reaches whoever keeps the history.
        QCOMPARE(shared.size(), olderFails ? 1 : 2);
        // Every share made is kept in the history, whichever run owns the screen.
        QCOMPARE(locator().get<HistoryService>().entries().size(), shared.size());
        for (const UploadedShare &share : shared) {
            if (share.storage == UploadedShare::Storage::Contents)
                QVERIFY(share.path.contains(QStringLiteral("/small_txt_")) && share.link != link);
        }
    }

    // Two runs busy at once, sending: one cancel stops both, the older one unshown included, and
    // neither share reaches GitHub or the history.
    void aCancelStopsEveryBusyRun()
    {
        ShareFixture fixture;
        fixture.setSettingsText("GITHUB_CONTENTS_MAX_MB=0\n" + fixture.settingsText());
        // Each upload would take half a minute.
        fixture.server().setFault(StandInServer::Service::Uploads,
                                  *StandInFault::fromQuery(QUrlQuery("throttle=64"), nullptr));
        FileService &files = fixture.files();
        const auto noise = [&](const char *name, std::uint32_t seed) {
            QByteArray bytes(2 << 20, Qt::Uninitialized);
            for (char &byte : bytes) {
                seed = seed * 1664525u + 1013904223u;
                byte = char(seed >> 24);
            }
            return fixture.writeFile(name, bytes);
        };
        const QString first = noise("first.bin", 3);
        const QString second = noise("second.bin", 4);

        const auto older = testing::start(files.getLinkFromDroppedFiles(urlsOf({first})));
        QTRY_VERIFY_WITH_TIMEOUT(files.progress() > 0, 20000);
        const auto newer = testing::start(files.getLinkFromDroppedFiles(urlsOf({second})));
        QTRY_VERIFY_WITH_TIMEOUT(files.progress() > 0 && files.fileName().startsWith("second_bin_"), 20000);
        QVERIFY(!older->finished);

        files.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(older->finished && newer->finished, 20000);
        QVERIFY2(older->failure && newer->failure, "a run went on after the cancel");
        QVERIFY_THROWS_EXCEPTION(CancelledError, std::rethrow_exception(older->failure));
        QVERIFY_THROWS_EXCEPTION(CancelledError, std::rethrow_exception(newer->failure));
        QCOMPARE(files.loading(), false);
        QCOMPARE(files.zipping(), false);
        QCOMPARE(files.link(), std::nullopt);
        QVERIFY(fixture.server().storedAssets().isEmpty());
        QVERIFY(locator().get<HistoryService>().entries().isEmpty());
        // Nothing is left to cancel: the next share goes through.
        fixture.server().clearFaults();
        QVERIFY(
            !runToEnd(files.getLinkFromDroppedFiles(urlsOf({fixture.writeFile("next.txt", "n")})))->failure);
        QVERIFY(files.link().has_value());
        const QDir temporary(QStandardPaths::writableLocation(QStandardPaths::TempLocation));
        for (const QString &archive : temporary.entryList({QStringLiteral("*.zip")}))
            QFile::remove(temporary.filePath(archive));
    }

    void aCancelEndsTheRunAndLeavesNoUnfinishedArchive_data()
    {
        QTest::addColumn<bool>("whileSending");
        QTest::newRow("while building") << false;
        QTest::newRow("while sending") << true;
    }

    void aCancelEndsTheRunAndLeavesNoUnfinishedArchive()
    {
        QFETCH(bool, whileSending);

        ShareFixture fixture;
        fixture.setSettingsText("GITHUB_CONTENTS_MAX_MB=0\n" + fixture.settingsText());
        fixture.server().setFault(StandInServer::Service::Uploads,
                                  *StandInFault::fromQuery(QUrlQuery("throttle=256"), nullptr));
        FileService &files = fixture.files();
        // Incompressible, and large enough that building it outlasts the cancel.
        QByteArray noise(24 << 20, Qt::Uninitialized);
        std::uint32_t state = 17;
        for (char &byte : noise) {
            state = state * 1664525u + 1013904223u;
            byte = char(state >> 24);
        }
        const QString file = fixture.writeFile("noise.bin", noise);
        const QDir temporary(QStandardPaths::writableLocation(QStandardPaths::TempLocation));

        StateRecorder recorder(files);
        const auto run = testing::start(files.getLinkFromDroppedFiles(urlsOf({file})));
        if (whileSending)
            QTRY_VERIFY_WITH_TIMEOUT(files.progress() > 0 && files.progress() < 1, 20000);
        else
            QVERIFY(files.zipping());
        files.cancel();
        QTRY_VERIFY_WITH_TIMEOUT(run->finished, 20000);
        QVERIFY_THROWS_EXCEPTION(CancelledError, std::rethrow_exception(run->failure));

        QCOMPARE(files.loading(), false);
        QCOMPARE(files.zipping(), false);
        QCOMPARE(files.link(), std::nullopt);
        QCOMPARE(files.progress(), -1.0);
        QVERIFY(fixture.server().storedAssets().isEmpty());
        // A finished archive stays, as any other; one whose build was stopped is gone.
        const QStringList archives = temporary.entryList({QStringLiteral("noise_bin_*.zip")});
        QCOMPARE(archives.size(), whileSending ? 1 : 0);
        if (!whileSending)
            QVERIFY(fixture.server().requests().isEmpty());
        if (whileSending)
            QCOMPARE(recorder.changes(),
                     (QStringList{"loading=true", "zipping=true", "fileName=" + archives.first(),
                                  "zipping=false", "loading=false"}));
        else
            QCOMPARE(recorder.changes(),
                     (QStringList{"loading=true", "zipping=true", "loading=false", "zipping=false"}));

        // The next share goes through.
        fixture.server().clearFaults();
        QVERIFY(
            !runToEnd(files.getLinkFromDroppedFiles(urlsOf({fixture.writeFile("next.txt", "n")})))->failure);
        QVERIFY(files.link().has_value());
        for (const QString &archive : temporary.entryList({QStringLiteral("*.zip")}))
            QFile::remove(temporary.filePath(archive));
    }
};

QTEST_GUILESS_MAIN(TestFileService)
#include "tst_file_service.moc"
