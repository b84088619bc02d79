// SPDX-License-Identifier: MIT
#include <filesystem>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include "services/history_service.h"
#include "services/locator.h"
#include "services/logger.h"
#include "services/toast_service.h"
#include "support/owner_only.h"
#include "support/process_state.h"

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

//! Share number `n`: a committed file, every third one a release asset, every fourth of several files.
HistoryEntry share(int n)
{
    HistoryEntry entry;
    entry.sharedAt = QDateTime(QDate(2024, 1, 1), QTime(9, 0), Qt::UTC).addSecs(60 * n);
    entry.firstFileName = QStringLiteral(u"r\u00e9sum\u00e9 %1.pdf").arg(n);
    entry.fileCount = n % 4 == 0 ? 3 : 1;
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
        QTest::newRow("a repository without owner") << QByteArray(
            R"({"version":1,"shares":[{"sharedAt":"2024-01-01T09:00:00Z","firstFile":"a",)"
            R"("files":1,"archive":"a.zip","size":1,"link":"l","downloadUrl":"u","repository":"/r",)"
            R"("storage":"contents","path":"F/a.zip","sha":"s"}]})");
        QTest::newRow("an unknown storage") << QByteArray(
            R"({"version":1,"shares":[{"sharedAt":"2024-01-01T09:00:00Z","firstFile":"a",)"
            R"("files":1,"archive":"a.zip","size":1,"link":"l","downloadUrl":"u","repository":"o/r",)"
            R"("storage":"gist"}]})");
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
    }
};

QTEST_MAIN(TestHistoryService)
#include "tst_history_service.moc"
