// SPDX-License-Identifier: MIT
#include <filesystem>
#include <limits>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <sys/stat.h>

#include "services/history_service.h"
#include "services/locator.h"
#include "services/logger.h"
#include "services/toast_service.h"
#include "support/owner_only.h"
#include "support/process_state.h"
#include "support/share_fixture.h"

namespace {

//! 14:05:09 on 3 March 2024, local time: a file set aside then is named after it.
const QDateTime kNow(QDate(2024, 3, 3), QTime(14, 5, 9));

//! A toast layer that writes down the texts shown in it.
class RecordingOverlay final : public QObject, public ToastOverlay
{
    Q_OBJECT

public:
    [[nodiscard]] bool isOnScreen() const override { return true; }
    void removeToast() override {}
    void showToast(const QString &, const QString &text, std::chrono::milliseconds) override
    {
        texts << text;
    }

    QStringList texts;
};

//! Share number `n`: a committed file, every third one a release asset, every fourth of several
//! files, every second beginning with a folder.
HistoryEntry share(int n)
{
    HistoryEntry entry;
    entry.sharedAt = QDateTime(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC).addSecs(60 * n);
    entry.firstFileName = QStringLiteral(u"r\u00e9sum\u00e9 %1.pdf").arg(n);
    entry.fileCount = n % 4 == 0 ? 3 : 1;
    if (n % 2 == 0)
        entry.folderFiles = 100 * n;
    entry.archiveName = QStringLiteral("r_sum__%1_pdf_AbCdEfGhIjKlMnO.zip").arg(n);
    UploadedShare &uploaded = entry.share;
    uploaded.link = QStringLiteral("https://is.gd/x%1").arg(n);
    uploaded.owner = QStringLiteral("someone");
    uploaded.repo = QStringLiteral("files");
    uploaded.size = 1000 + n;
    if (n % 3 == 0) {
        uploaded.storage = UploadedShare::Storage::ReleaseAsset;
        uploaded.assetId = 5000 + n;
        uploaded.releaseId = 77;
        uploaded.assetName = entry.archiveName;
        uploaded.downloadUrl =
            QStringLiteral("https://github.com/someone/files/releases/download/velmo-shares/") +
            entry.archiveName;
    } else {
        uploaded.path = QStringLiteral("Folder%1/").arg(n, 10, 10, QLatin1Char('0')) + entry.archiveName;
        uploaded.blobSha = QStringLiteral("%1").arg(n, 40, 16, QLatin1Char('a'));
        uploaded.downloadUrl =
            QStringLiteral("https://raw.githubusercontent.com/someone/files/main/") + uploaded.path;
    }
    return entry;
}

QStringList keysOf(const QList<HistoryEntry> &entries)
{
    QStringList keys;
    for (const HistoryEntry &entry : entries)
        keys << entry.key();
    return keys;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

//! The history of shares on disk: kept across restarts newest first, written whole and owner-only,
//! the newest 1,000 only, and a damaged file set aside once without stopping anything.
class TestHistoryService final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    QList<DeveloperLogEntry> m_entries;
    RecordingOverlay m_toasts;

    [[nodiscard]] QString path() const { return m_folder->filePath(QStringLiteral("history.json")); }
    [[nodiscard]] std::unique_ptr<HistoryService> history() const
    {
        return std::make_unique<HistoryService>(path(), [] { return kNow; });
    }
    [[nodiscard]] QStringList errorsLogged() const
    {
        QStringList messages;
        for (const DeveloperLogEntry &entry : m_entries) {
            if (entry.level == LogLevel::Error)
                messages << entry.message;
        }
        return messages;
    }

private slots:
    void init()
    {
        testing::startFromFreshProcessState(m_entries);
        m_folder = std::make_unique<QTemporaryDir>();
        m_toasts.texts.clear();
        locator().registerLazySingleton<ToastService>([] { return std::make_unique<ToastService>(); });
        locator().get<ToastService>().init(&m_toasts);
    }

    void cleanup() { testing::resetProcessState(); }

    void keepsEverySharesDetailsNewestFirstAcrossRestarts()
    {
        {
            auto first = history();
            QVERIFY(first->entries().isEmpty());
            for (int n = 1; n <= 4; ++n)
                first->record(share(n));
        }
        auto again = history();
        const QList<HistoryEntry> &entries = again->entries();
        QCOMPARE(keysOf(entries),
                 QStringList({share(4).key(), share(3).key(), share(2).key(), share(1).key()}));
        for (int i = 0; i < 4; ++i) {
            const HistoryEntry expected = share(4 - i);
            const HistoryEntry &read = entries.at(i);
            QCOMPARE(read.sharedAt, expected.sharedAt);
            QCOMPARE(read.firstFileName, expected.firstFileName);
            QCOMPARE(read.fileCount, expected.fileCount);
            QCOMPARE(read.folderFiles, expected.folderFiles);
            QCOMPARE(read.archiveName, expected.archiveName);
            QCOMPARE(read.share.link, expected.share.link);
            QCOMPARE(read.share.downloadUrl, expected.share.downloadUrl);
            QCOMPARE(read.share.owner + u'/' + read.share.repo, QStringLiteral("someone/files"));
            QCOMPARE(read.share.size, expected.share.size);
            QCOMPARE(read.share.storage, expected.share.storage);
            QCOMPARE(read.share.path, expected.share.path);
            QCOMPARE(read.share.blobSha, expected.share.blobSha);
            QCOMPARE(read.share.assetId, expected.share.assetId);
        }
        QVERIFY(errorsLogged().isEmpty());
    }

    // What only a delete names may be missing from a share; the history keeps it and every other.
    void keepsASharesEntryThatLacksWhatADeleteNames()
    {
        HistoryEntry asset = share(3);
        asset.share.assetName.clear();
        HistoryEntry file = share(2);
        file.share.blobSha.clear();
        {
            auto first = history();
            first->record(share(1));
            first->record(file);
            first->record(asset);
        }
        auto again = history();
        QCOMPARE(keysOf(again->entries()), QStringList({asset.key(), file.key(), share(1).key()}));
        QVERIFY(errorsLogged().isEmpty());
    }

    // Nothing of them is sent (ShareDeletion refuses each delete); losing the others with them
    // would lose what the person can still delete.
    void keepsASharesEntryWhoseDeleteWillBeRefused()
    {
        HistoryEntry climbing = share(1);
        climbing.share.path = QStringLiteral("../../../bob/secret/contents/important.txt");
        HistoryEntry otherRepository = share(2);
        otherRepository.share.repo = QStringLiteral("files/../../../user/keys");
        HistoryEntry noOwner = share(4);
        noOwner.share.owner.clear();
        HistoryEntry noAssetId = share(6);
        noAssetId.share.assetId = 0;
        {
            auto first = history();
            for (const HistoryEntry &entry : {climbing, otherRepository, noOwner, noAssetId})
                first->record(entry);
        }
        auto again = history();
        QCOMPARE(keysOf(again->entries()),
                 QStringList({noAssetId.key(), noOwner.key(), otherRepository.key(), climbing.key()}));
        QCOMPARE(again->entries().at(1).share.owner, QString());
        QCOMPARE(again->entries().at(1).share.repo, QStringLiteral("files"));
        QCOMPARE(again->entries().at(2).share.repo, otherRepository.share.repo);
        QCOMPARE(again->entries().at(3).share.path, climbing.share.path);
        QVERIFY(errorsLogged().isEmpty());
    }

    void aLinkThatIsNoWebAddressIsReadAsTheDownloadAddress_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("script") << "javascript:alert(1)";
        QTest::newRow("page in the address") << "data:text/html,<script>alert(1)</script>";
        QTest::newRow("a local file") << "file:///etc/passwd";
        QTest::newRow("an escape") << "https://is.gd/a\x1b[2J";
        QTest::newRow("reversed") << QStringLiteral(u"https://is.gd/\u202Efdp.exe");
    }

    void aLinkThatIsNoWebAddressIsReadAsTheDownloadAddress()
    {
        QFETCH(QString, link);
        HistoryEntry entry = share(1);
        entry.share.link = link;
        history()->record(entry);
        auto again = history();
        QCOMPARE(again->entries().size(), 1);
        QCOMPARE(again->entries().first().share.link, entry.share.downloadUrl);
    }

    void keepsWhenEachShareExpiresAndWhenItWasDeleted()
    {
        // Shared in the order they are recorded: the history lists the newest first.
        HistoryEntry expiring = share(5);
        expiring.expiresAt = QDateTime(QDate(2026, 12, 31), QTime(8, 0), Qt::UTC);
        expiring.share.expiresAt = expiring.expiresAt;
        HistoryEntry deleted = share(3);
        deleted.expiresAt = QDateTime(QDate(2026, 12, 30), QTime(23, 59, 59), Qt::UTC);
        const HistoryEntry never = share(4);
        {
            auto first = history();
            first->record(deleted);
            first->record(never);
            first->record(expiring);
            QSignalSpy changed(first.get(), &HistoryService::changed);
            // In local time on a clock with milliseconds: written in UTC to the second.
            first->markDeleted(
                deleted.key(),
                QDateTime(QDate(2026, 12, 31), QTime(0, 0, 1, 500), Qt::UTC).toTimeZone(QTimeZone(3600)));
            QCOMPARE(changed.size(), 1);
            QCOMPARE(changed.first().first().toLongLong(), 2);
            first->markDeleted(QStringLiteral("someone/files/contents/not-kept"), kNow);
            QCOMPARE(changed.size(), 1);
        }
        const QByteArray bytes = readAll(path());
        QCOMPARE(bytes.count("\"expiresAt\""), 2);
        QVERIFY(bytes.contains("\"expiresAt\": \"2026-12-31T08:00:00Z\""));
        QVERIFY(bytes.contains("\"expiresAt\": \"2026-12-30T23:59:59Z\""));
        QCOMPARE(bytes.count("\"deletedAt\""), 1);
        QVERIFY(bytes.contains("\"deletedAt\": \"2026-12-31T00:00:01Z\""));

        auto again = history();
        const QList<HistoryEntry> &read = again->entries();
        QCOMPARE(read.size(), 3);
        QCOMPARE(read[0].expiresAt, expiring.expiresAt);
        QCOMPARE(read[0].share.expiresAt, expiring.expiresAt);
        QVERIFY(!read[0].deletedAt);
        QVERIFY(!read[1].expiresAt && !read[1].deletedAt);
        QCOMPARE(read[2].deletedAt, QDateTime(QDate(2026, 12, 31), QTime(0, 0, 1), Qt::UTC));

        // A share deleted as it expired leaves the history without a word to GitHub: there is no
        // GitHub service to ask here.
        const auto removed = testing::runToEnd(again->remove(deleted.key()));
        QVERIFY2(!removed->failure, qPrintable(testing::failureText(removed->failure)));
        QCOMPARE(keysOf(again->entries()), QStringList({expiring.key(), never.key()}));
    }

    void readsAHistoryWrittenBeforeSharesExpiredAsKeptForever()
    {
        QFile old(path());
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(R"({"version":1,"shares":[{"sharedAt":"2024-01-01T09:00:00Z","firstFile":"a",)"
                  R"("files":1,"archive":"a.zip","size":1,"link":"https://is.gd/a",)"
                  R"("downloadUrl":"https://h/a","repository":"o/r",)"
                  R"("storage":"contents","path":"F/a.zip","sha":"s"}]})");
        old.close();
        auto service = history();
        QCOMPARE(service->entries().size(), 1);
        QVERIFY(!service->entries().first().expiresAt);
        QVERIFY(!service->entries().first().share.expiresAt);
        QVERIFY(!service->entries().first().deletedAt);
        QVERIFY(errorsLogged().isEmpty());
    }

    void replacesTheFileWholeAndOwnerOnly()
    {
        // A file someone made readable by all is replaced by one only its owner may read.
        QFile loose(path());
        QVERIFY(loose.open(QIODevice::WriteOnly));
        loose.write(R"({"version":1,"shares":[]})");
        loose.close();
        QVERIFY(QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadGroup | QFileDevice::ReadOther));
        struct stat before
        {
        };
        QCOMPARE(::stat(QFile::encodeName(path()).constData(), &before), 0);

        history()->record(share(1));

        QCOMPARE(testing::whoElseMayReadOrWrite(path()), QString());
#ifdef Q_OS_UNIX
        struct stat after
        {
        };
        QCOMPARE(::stat(QFile::encodeName(path()).constData(), &after), 0);
        // Renamed over the old file, not written into it: a reader sees the old bytes or the new ones.
        QVERIFY(after.st_ino != before.st_ino);
#endif
        QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList({"history.json"}));
        QVERIFY(readAll(path()).contains(share(1).share.blobSha.toUtf8()));
    }

    void keepsTheNewestThousand()
    {
        auto service = history();
        QSignalSpy removed(service.get(), &HistoryService::removed);
        for (int n = 1; n <= 1003; ++n)
            service->record(share(n));
        QCOMPARE(service->entries().size(), 1000);
        QCOMPARE(removed.size(), 3);
        QCOMPARE(removed.last().first().toLongLong(), 1000);

        service->waitForSaved();
        auto again = history();
        QCOMPARE(again->entries().size(), 1000);
        QCOMPARE(again->entries().first().key(), share(1003).key());
        QCOMPARE(again->entries().last().key(), share(4).key());
    }

    void setsADamagedFileAsideAndBeginsANewOne_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("not JSON") << QByteArray("{\"version\":1,\"shares\":[{\"firstFile\":");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("a list") << QByteArray("[]");
        QTest::newRow("another version") << QByteArray(R"({"version":2,"shares":[]})");
        QTest::newRow("a share without its link")
            << QByteArray(R"({"version":1,"shares":[{"sharedAt":"2024-01-01T09:00:00Z","firstFile":"a",)"
                          R"("files":1,"archive":"a.zip","size":1,"downloadUrl":"u","repository":"o/r",)"
                          R"("storage":"contents","path":"F/a.zip","sha":"s"}]})");
        QTest::newRow("a download address that is no web address")
            << QByteArray(R"({"version":1,"shares":[{"sharedAt":"2024-01-01T09:00:00Z","firstFile":"a",)"
                          R"("files":1,"archive":"a.zip","size":1,"link":"https://is.gd/a",)"
                          R"("downloadUrl":"javascript:evil","repository":"o/r",)"
                          R"("storage":"contents","path":"F/a.zip","sha":"s"}]})");
        QTest::newRow("an expiry that is no date") << QByteArray(
            R"({"version":1,"shares":[{"sharedAt":"2024-01-01T09:00:00Z","firstFile":"a",)"
            R"("files":1,"archive":"a.zip","size":1,"link":"https://is.gd/a","downloadUrl":"https://h/a",)"
            R"("repository":"o/r",)"
            R"("storage":"contents","path":"F/a.zip","sha":"s","expiresAt":"in 15 hours"}]})");
        QTest::newRow("an unknown storage") << QByteArray(
            R"({"version":1,"shares":[{"sharedAt":"2024-01-01T09:00:00Z","firstFile":"a",)"
            R"("files":1,"archive":"a.zip","size":1,"link":"https://is.gd/a","downloadUrl":"https://h/a",)"
            R"("repository":"o/r","storage":"gist"}]})");
    }

    void setsADamagedFileAsideAndBeginsANewOne()
    {
        QFETCH(QByteArray, bytes);
        QFile damaged(path());
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        damaged.write(bytes);
        damaged.close();

        auto service = history();
        QVERIFY(service->entries().isEmpty());
        const QString setAside = m_folder->filePath(QStringLiteral("history.damaged-20240303-140509.json"));
        QCOMPARE(readAll(setAside), bytes);
        QCOMPARE(errorsLogged(), QStringList({"Share history set aside"}));
        QCOMPARE(m_toasts.texts.size(), 1);
        QVERIFY2(m_toasts.texts.first().contains(QStringLiteral("history.damaged-20240303-140509.json")),
                 qPrintable(m_toasts.texts.first()));

        // Said once; the new history works and is read back.
        service->record(share(1));
        service->waitForSaved();
        QCOMPARE(keysOf(history()->entries()), QStringList({share(1).key()}));
        QCOMPARE(m_toasts.texts.size(), 1);
        QCOMPARE(errorsLogged().size(), 1);
    }

    void anUnreadableFileIsSetAsideUnderAFreeName()
    {
        // A folder where the file should be cannot be read as one, even by the superuser.
        QVERIFY(QDir().mkpath(path()));
        QFile earlier(m_folder->filePath(QStringLiteral("history.damaged-20240303-140509.json")));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.close();

        auto service = history();
        QVERIFY(service->entries().isEmpty());
        QVERIFY(
            QFileInfo(m_folder->filePath(QStringLiteral("history.damaged-20240303-140509-2.json"))).isDir());
        service->record(share(1));
        service->waitForSaved();
        QCOMPARE(keysOf(history()->entries()), QStringList({share(1).key()}));
        QCOMPARE(m_toasts.texts.size(), 1);
    }

    void aFileThatCannotBeWrittenNeverStopsAShare()
    {
        // The folder for the file is a file: nothing can be written there.
        const QString blocked = m_folder->filePath(QStringLiteral("blocked"));
        QFile blocker(blocked);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        HistoryService service(blocked + QStringLiteral("/history.json"), [] { return kNow; });

        service.record(share(1));
        service.waitForSaved();
        service.record(share(2));
        QCOMPARE(keysOf(service.entries()), QStringList({share(2).key(), share(1).key()}));
        QTRY_COMPARE(errorsLogged(), QStringList({"Share history not saved", "Share history not saved"}));
        // The person hears of it, with the file system's reason, and that the link itself works.
        QCOMPARE(m_toasts.texts.size(), 2);
        QCOMPARE(m_toasts.texts.last(),
                 QStringLiteral("The link works, but the share could not be kept in the history: its folder "
                                "cannot be made."));
    }

    // Whatever it is handed, the history writes only what it reads back: a share with a text longer
    // than the file keeps is not kept (and that is said), and every other share stays readable.
    void neverWritesWhatItCannotRead_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("words");
        QTest::newRow("a download address of 5 MB") << "downloadUrl"
                                                    << "its download address is 5,000,000";
        QTest::newRow("a link of 2,001 characters") << "link"
                                                    << "its link is 2,001 characters long";
        QTest::newRow("a file name") << "firstFile"
                                     << "its file name is 1,025";
        QTest::newRow("a path in the repository") << "path"
                                                  << "its path in the repository is 1,025";
        QTest::newRow("a repository") << "repository"
                                      << "its repository is 257";
    }

    void neverWritesWhatItCannotRead()
    {
        QFETCH(QString, field);
        QFETCH(QString, words);
        const auto huge = [&field](int n) {
            HistoryEntry entry = share(n);
            if (field == u"downloadUrl")
                entry.share.downloadUrl = QStringLiteral("https://x/") + QString(5000000 - 10, u'a');
            else if (field == u"link")
                entry.share.link = QStringLiteral("https://x/") + QString(2001 - 10, u'a');
            else if (field == u"firstFile")
                entry.firstFileName = QString(1025, u'n');
            else if (field == u"path")
                entry.share.path = QString(1025, u'p');
            else
                entry.share.repo = QString(257 - 8, u'r');
            return entry;
        };
        {
            auto service = history();
            service->record(share(1));
            service->record(huge(2));
            service->record(huge(4));
            service->record(share(3));
            QCOMPARE(keysOf(service->entries()), QStringList({share(3).key(), share(1).key()}));
        }
        QCOMPARE(keysOf(history()->entries()), QStringList({share(3).key(), share(1).key()}));
        QCOMPARE(m_toasts.texts.size(), 2);
        QVERIFY2(
            m_toasts.texts.first().startsWith(
                QStringLiteral("The link works, but the share could not be kept in the history: ") + words),
            qPrintable(m_toasts.texts.first()));
        QCOMPARE(errorsLogged(),
                 QStringList({"Share not kept in the history", "Share not kept in the history"}));
    }

    void theFullestHistoryIsReadBack()
    {
        // Every text at the longest kept, of characters the file can hold only as six-byte escapes, but
        // for the addresses.
        const auto longest = [](qsizetype length) {
            return QString(length, QChar(0x1f));
        };
        QList<HistoryEntry> shares;
        for (int n = 1; n <= HistoryFile::capacity + 1; ++n) {
            HistoryEntry entry = share(n);
            entry.firstFileName = longest(HistoryFile::maxNameLength);
            entry.archiveName = longest(HistoryFile::maxNameLength);
            // A link is a web address (anything else is never kept as one), so of plain characters.
            const QString address = QStringLiteral("https://x/");
            entry.share.link = address + QString(HistoryFile::maxLinkLength - address.size(), u'a');
            entry.share.downloadUrl = entry.share.link;
            entry.share.owner = longest(HistoryFile::maxRepositoryLength / 2);
            entry.share.repo = longest(HistoryFile::maxRepositoryLength - entry.share.owner.size() - 1);
            entry.share.path = longest(HistoryFile::maxNameLength - 5) + QString::number(n);
            entry.share.assetName = longest(HistoryFile::maxNameLength);
            entry.share.blobSha = longest(HistoryFile::maxShortTextLength);
            entry.share.size = std::numeric_limits<qint64>::max();
            QVERIFY(!HistoryFile::whyNotKept(entry));
            shares.prepend(entry);
        }
        const QByteArray bytes = HistoryFile::encode(shares);
        QVERIFY2(bytes.size() <= HistoryFile::sizeLimit, qPrintable(QString::number(bytes.size())));
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        auto service = history();
        QCOMPARE(service->entries().size(), HistoryFile::capacity);
        QCOMPARE(service->entries().first().share.link.size(), HistoryFile::maxLinkLength);
        QVERIFY(errorsLogged().isEmpty());
    }

    // Two Velmo processes keep one file: what each kept, and what each took away, stays so.
    void mergesWithWhatAnotherProcessWrote_data()
    {
        QTest::addColumn<QList<int>>("onDisk");
        QTest::addColumn<QList<int>>("added");
        QTest::addColumn<QList<int>>("removed");
        QTest::addColumn<QList<int>>("merged");
        QTest::newRow("another kept one meanwhile")
            << QList<int>{2, 1} << QList<int>{3} << QList<int>{} << QList<int>{3, 2, 1};
        QTest::newRow("this one took one away")
            << QList<int>{2, 1} << QList<int>{} << QList<int>{2} << QList<int>{1};
        QTest::newRow("another took away one this one had")
            << QList<int>{1} << QList<int>{4} << QList<int>{} << QList<int>{4, 1};
        QTest::newRow("kept and taken away before any write")
            << QList<int>{} << QList<int>{2, 1} << QList<int>{1} << QList<int>{2};
        QTest::newRow("newest first, whoever kept them")
            << QList<int>{6, 4, 2} << QList<int>{5, 3, 1} << QList<int>{} << QList<int>{6, 5, 4, 3, 2, 1};
    }

    void mergesWithWhatAnotherProcessWrote()
    {
        QFETCH(QList<int>, onDisk);
        QFETCH(QList<int>, added);
        QFETCH(QList<int>, removed);
        QFETCH(QList<int>, merged);
        const auto entries = [](const QList<int> &numbers) {
            QList<HistoryEntry> list;
            for (int n : numbers)
                list << share(n);
            return list;
        };
        QSet<QString> removedKeys;
        for (int n : removed)
            removedKeys.insert(share(n).key());
        QCOMPARE(keysOf(HistoryFile::merge(entries(onDisk), entries(added), removedKeys, 1000)),
                 keysOf(entries(merged)));
        // The oldest beyond the capacity go, whoever kept them.
        QCOMPARE(keysOf(HistoryFile::merge(entries(onDisk), entries(added), removedKeys, 2)),
                 keysOf(entries(merged.mid(0, 2))));
    }

    void twoProcessesKeepEveryShare()
    {
        // A window that has shown its history, and another Velmo that shares meanwhile.
        history()->record(share(1));
        auto window = history();
        QCOMPARE(keysOf(window->entries()), QStringList({share(1).key()}));
        {
            auto other = history();
            other->record(share(2));
        }
        QSignalSpy inserted(window.get(), &HistoryService::inserted);
        window->record(share(3));
        window->waitForSaved();
        QCOMPARE(keysOf(history()->entries()), QStringList({share(3).key(), share(2).key(), share(1).key()}));
        // The other's share joins the window's list where its time puts it.
        QTRY_COMPARE(keysOf(window->entries()),
                     QStringList({share(3).key(), share(2).key(), share(1).key()}));
        QCOMPARE(inserted.size(), 2);
        QCOMPARE(inserted.last().first().toLongLong(), 1);

        // Both writing at once, each on its own writer thread, as two processes would.
        auto first = history();
        auto second = history();
        QCOMPARE(first->entries().size(), 3);
        QCOMPARE(second->entries().size(), 3);
        for (int n = 10; n < 50; n += 2) {
            first->record(share(n));
            second->record(share(n + 1));
            first->waitForSaved();
        }
        first->waitForSaved();
        second->waitForSaved();
        QCOMPARE(history()->entries().size(), 3 + 40);
        QVERIFY(errorsLogged().isEmpty());
    }
};

QTEST_MAIN(TestHistoryService)
#include "tst_history_service.moc"
