// SPDX-License-Identifier: MIT
#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "../support/qml_warnings.h"
#include "../support/test_http.h"
#include "platform/dotenv.h"
#include "providers/file_notifier.h"
#include "services/locator.h"
#include "services/logger.h"
#include "stand_in_server.h"
#include "support/archive_readers.h"
#include "ui/app/startup.h"

using testing::httpRequest;

//! The whole program in-process against the stand-in: the real start-up with a real settings
//! file, files dropped through the notifier the screen uses, the short link followed, the archive
//! downloaded and read back by independent readers, every byte compared.
class TestShareE2E final : public QObject
{
    Q_OBJECT

private slots:
    void init() { testing::failOnQmlWarnings(); }

    void sharesThreeFilesEndToEnd()
    {
        const QString token = QStringLiteral("ghp_e2eToken9f8e7d6c5b4a3");
        StandInServer server;
        server.setToken(token);
        server.addRepository("e2e-owner", "e2e-files");
        QVERIFY(server.start());

        const QString settingsFolder = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("Velmo");
        QVERIFY(QDir().mkpath(settingsFolder));
        QFile settings(QDir(settingsFolder).filePath(".env"));
        QVERIFY(settings.open(QIODevice::WriteOnly | QIODevice::Truncate));
        settings.write(
            QStringLiteral("GITHUB_TOKEN=%1\nGITHUB_USERNAME=e2e-owner\nGITHUB_REPO_NAME=e2e-files\n"
                           "GITHUB_API_BASE_URL=%2\nSHORTENER_BASE_URL=%3\n")
                .arg(token, server.githubApiBaseUrl().toString(), server.shortenerBaseUrl().toString())
                .toUtf8());
        settings.close();

        QList<DeveloperLogEntry> entries;
        Logger::reset();
        Logger::setDeveloperLogSink([&entries](const DeveloperLogEntry &entry) { entries << entry; });

        const VelmoView view = startVelmo();
        QVERIFY(view.window);

        QTemporaryDir folder;
        QByteArray random(5 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator generator(20240303);
        for (char &byte : random)
            byte = char(generator.bounded(256));
        const QList<QPair<QString, QByteArray>> files{
            {QStringLiteral("empty.dat"), QByteArray()},
            {QStringLiteral("random.bin"), random},
            {QStringLiteral(u"R\u00e9sum\u00e9 \u00fcber \u6587\u4ef6.txt"),
             QStringLiteral(u"h\u00e9llo \u2604\n").toUtf8()},
        };
        QList<QUrl> drop;
        QStringList paths;
        for (const auto &[name, bytes] : files) {
            QFile file(folder.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), bytes.size());
            paths << file.fileName();
            drop << QUrl::fromLocalFile(file.fileName());
        }

        FileNotifier notifier;
        QSignalSpy notified(&notifier, &FileNotifier::notified);
        QSignalSpy failed(&notifier, &FileNotifier::failed);
        QVERIFY(QMetaObject::invokeMethod(&notifier, "getLinkFromDroppedFiles", Q_ARG(QList<QUrl>, drop)));
        QTRY_VERIFY_WITH_TIMEOUT(notified.count() + failed.count() > 0, 60000);
        QVERIFY2(failed.isEmpty(), failed.isEmpty() ? "" : qPrintable(failed.first().first().toString()));
        QVERIFY(notifier.hasLink());
        QVERIFY(notifier.fileName().startsWith("empty_dat_"));

        const QUrl shortLink(notifier.link());
        QCOMPARE(shortLink.adjusted(QUrl::RemovePath), server.origin());
        const testing::HttpResult followed = httpRequest("GET", shortLink);
        QCOMPARE(followed.status, 302);
        const QUrl downloadUrl = QUrl::fromEncoded(followed.header("Location"));
        QVERIFY(downloadUrl.path().endsWith(u'/' + notifier.fileName()));

        const testing::HttpResult download = httpRequest("GET", downloadUrl);
        QCOMPARE(download.status, 200);
        QTemporaryDir received;
        QFile archive(received.filePath(notifier.fileName()));
        QVERIFY(archive.open(QIODevice::WriteOnly));
        archive.write(download.body);
        archive.close();

        const QList<ExpectedEntry> expected = ArchiveReaders::entriesOf(paths);
        QCOMPARE(ArchiveReaders::checkWithPython(archive.fileName(), expected), QStringList());
        QCOMPARE(ArchiveReaders::checkWithUnzip(archive.fileName(), expected), QStringList());

        for (const DeveloperLogEntry &entry : std::as_const(entries)) {
            QVERIFY(!entry.text.contains(token));
            QVERIFY(!entry.error.value_or(QString()).contains(token));
        }
        locator().reset();
        dotenv().clear();
    }
};

QTEST_MAIN(TestShareE2E)
#include "tst_share_e2e.moc"
