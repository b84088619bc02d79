// SPDX-License-Identifier: MIT
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include "app/startup.h"
#include "platform/os.h"
#include "services/locator.h"
#include "services/logger.h"
#include "services/sealed_format.h"
#include "stand_in_server.h"
#include "support/chromium_page.h"
#include "support/home_screen.h"
#include "support/process_state.h"
#include "support/stand_in_settings.h"
#include "support/test_http.h"

namespace {

const QString kToken = QStringLiteral("ghp_sealedE2eToken0a1b2c3d4e");
const QString kOwner = QStringLiteral("velmo-demo");
const QString kRepo = QStringLiteral("shared-files");

const QString kDamaged =
    QStringLiteral("This file cannot be opened: it was changed or damaged after it was shared, "
                   "or the link is not the whole link. Nothing was saved.");
const QString kExpired = QStringLiteral("This link has expired: the file it shared has been deleted.");

qint64 ownPeakKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

QByteArray noise(qint64 size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes) {
        seed = seed * 1664525u + 1013904223u;
        byte = char(seed >> 24);
    }
    return bytes;
}

} // namespace

//! A sealed share as people make and open it: the seal chosen on Velmo's window, a file dropped, the
//! link read off the screen and opened in a real browser (headless Chromium) against the stand-in,
//! which serves the Pages site and GitHub's asset download with its cross-origin headers; the file
//! the browser saves is the archive byte for byte, and no request anywhere carried the key.
class TestSealedE2E final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<StandInServer> m_server;
    VelmoView m_view;
    std::unique_ptr<testing::HomeScreen> m_screen;
    QTemporaryDir m_files;
    QTemporaryDir m_downloads;
    //! Where the pictures go when VELMO_SEALED_SHOTS names a folder.
    QString m_shots = qEnvironmentVariable("VELMO_SEALED_SHOTS");

    void startProgram()
    {
        m_server = std::make_unique<StandInServer>();
        m_server->setToken(kToken);
        m_server->addRepository(kOwner, kRepo);
        QVERIFY(m_server->start());
        QVERIFY(testing::writeStandInSettings(*m_server, kToken, kOwner, kRepo));
        platform::setOsOverride(platform::Os::Linux);
        m_view = startVelmo();
        QVERIFY(m_view.window);
        QVERIFY(QTest::qWaitForWindowExposed(m_view.window));
        m_screen = std::make_unique<testing::HomeScreen>(m_view.window);
        QTRY_VERIFY(m_screen->item("linkRow") && m_screen->item("sealToggle"));
    }

    void stopProgram()
    {
        m_screen.reset();
        m_view = {};
        m_server.reset();
        testing::resetProcessState();
    }

    void shot(const QString &name, const QByteArray &png)
    {
        if (m_shots.isEmpty())
            return;
        QDir().mkpath(m_shots);
        QFile file(QDir(m_shots).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(png) == png.size());
    }
    void shotOfWindow(const QString &name)
    {
        if (!m_shots.isEmpty()) {
            QDir().mkpath(m_shots);
            QVERIFY(m_view.window->grabWindow().save(QDir(m_shots).filePath(name)));
        }
    }

    //! Seals and shares one file through the window; the link on screen.
    QString shareSealed(const QByteArray &bytes, int timeoutMs = 60000)
    {
        QFile file(m_files.filePath(QStringLiteral("holiday plans.txt")));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("could not write the file to share");
        file.close();
        m_screen->click(QStringLiteral("sealToggleArea"));
        if (!QTest::qWaitFor([this] { return m_screen->item("sealToggle")->property("checked").toBool(); },
                             5000))
            return {};
        m_screen->dropFiles({QUrl::fromLocalFile(file.fileName())}, QPoint(100, 400));
        const bool shown = QTest::qWaitFor(
            [this] {
                return m_screen->emblemShown() == QStringLiteral("doneIcon") &&
                       !m_screen->text("linkText").isEmpty();
            },
            timeoutMs);
        return shown ? m_screen->text("linkText") : QString();
    }

    //! The archive the window names, as Velmo built it.
    QByteArray archiveBuilt() const
    {
        QFile archive(QDir::temp().filePath(m_screen->text("fileNameText")));
        return archive.open(QIODevice::ReadOnly) ? archive.readAll() : QByteArray();
    }

    //! The page's state once it stops opening.
    static QString settledState(testing::ChromiumPage &chromium)
    {
        chromium.waitFor(
            QStringLiteral("['opening'].indexOf(document.getElementById('sealed-page')?.dataset.state) < 0"),
            60000);
        return chromium.evaluate(QStringLiteral("document.getElementById('sealed-page').dataset.state"))
            .value_or(QJsonValue())
            .toString();
    }
    static QString status(testing::ChromiumPage &chromium)
    {
        return chromium.evaluate(QStringLiteral("document.getElementById('status').textContent"))
            .value_or(QJsonValue())
            .toString();
    }

    //! The file the browser saved, once it is whole.
    QByteArray saved(const QString &name, int timeoutMs = 60000)
    {
        const QString path = m_downloads.filePath(name);
        QTest::qWaitFor(
            [&] { return QFile::exists(path) && !QFile::exists(path + QStringLiteral(".crdownload")); },
            timeoutMs);
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void aSealedLinkOpensInTheBrowserAndNothingElseSeesTheKey()
    {
        startProgram();
        const QByteArray original =
            "Our holiday plans: the house by the lake, second week of August.\n" + noise(300000, 29);
        const QString link = shareSealed(original);
        QVERIFY2(!link.isEmpty(), "no link came");
        // Then what will happen to it: shares last 15 hours unless the settings say otherwise.
        QCOMPARE(m_screen->text("notice"),
                 QStringLiteral("Sealed: only someone with this whole link can open it. The link stops "
                                "working in 15 hours. If Velmo is closed then, it deletes the file when it "
                                "next starts."));
        QVERIFY(m_screen->shown("keepSealedLink"));
        shotOfWindow(QStringLiteral("linux-sealed-link.png"));
        const QString keyText = link.section(u'#', 1).section(u'.', 1);
        QVERIFY2(sealed::keyFromText(keyText), qPrintable(link));

        testing::ChromiumPage chromium({QStringLiteral("--disable-blink-features=FileSystemAccessLocal")});
        QVERIFY2(chromium.isRunning(), qPrintable(chromium.problem()));
        QVERIFY(chromium.allowDownloads(m_downloads.path()));
        QVERIFY2(chromium.navigate(QUrl(link)), qPrintable(link + u'\n' + chromium.console().join(u'\n')));
        QCOMPARE(settledState(chromium), QStringLiteral("ready"));
        // The fragment is gone from the address bar, the manifest's name and size are shown.
        const QString address = chromium.address().value_or(QString());
        QVERIFY2(!address.contains(u'#') && !address.contains(keyText), qPrintable(address));
        QCOMPARE(address, m_server->pagesOrigin().toString() + QStringLiteral("/shared-files/s/"));
        const QString name = m_screen->text("fileNameText");
        QCOMPARE(chromium.evaluate(QStringLiteral("document.getElementById('name').textContent"))->toString(),
                 name);
        shot(QStringLiteral("sealed-page-before-saving.png"), chromium.screenshot());

        QVERIFY(chromium.click(QStringLiteral("#save")));
        QVERIFY2(
            chromium.waitFor(
                QStringLiteral("document.getElementById('sealed-page').dataset.state === 'saved'"), 60000),
            qPrintable(status(chromium) + u'\n' + chromium.console().join(u'\n')));
        const QByteArray savedBytes = saved(name);
        QCOMPARE(savedBytes.size(), archiveBuilt().size());
        QVERIFY(savedBytes == archiveBuilt());
        shot(QStringLiteral("sealed-page-saved.png"), chromium.screenshot());

        // The browser's download was a simple request: Accept alone of what a page may set, no
        // preflight, no credentials, no referrer.
        bool assetFetched = false;
        for (const StandInRequest &request : m_server->requests()) {
            QVERIFY2(request.method != "OPTIONS", request.path);
            const QByteArray all = request.method + request.path + request.query + request.body;
            QByteArray headers;
            for (const auto &[key, value] : request.headers)
                headers += key + ": " + value + '\n';
            QVERIFY2(!(all + headers).contains(keyText.toLatin1()), request.method + ' ' + request.path);
            QVERIFY2(!(all + headers).contains(QUrl::toPercentEncoding(keyText)), request.path);
            if (request.path.contains("/releases/assets/") && request.method == "GET") {
                assetFetched = true;
                QCOMPARE(request.header("accept").value_or(QByteArray()),
                         QByteArray("application/octet-stream"));
                QVERIFY(!request.header("authorization"));
                QVERIFY(!request.header("referer"));
                QVERIFY(!request.header("cookie"));
            }
        }
        QVERIFY(assetFetched);
        // The shortener was asked for the page's address without the fragment.
        const QList<StandInRequest> shortened = m_server->requestsTo(StandInServer::Service::Shortener);
        QCOMPARE(shortened.size(), 1);
        QCOMPARE(QUrlQuery(QString::fromLatin1(shortened.first().query))
                     .queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded),
                 address);

        // GitHub may answer with the bytes themselves instead of a redirect.
        m_server->setAssetDownloadsRedirect(false);
        QVERIFY(chromium.navigate(QUrl(link)));
        QCOMPARE(settledState(chromium), QStringLiteral("ready"));

        // A file changed where GitHub keeps it opens no more, and nothing is saved.
        const QString asset = m_server->storedAssets().first().section(u'/', -1);
        QByteArray changed = *m_server->storedAsset(kOwner, kRepo, asset);
        changed[changed.size() - 100] = char(changed.at(changed.size() - 100) ^ 0x10);
        QVERIFY(m_server->replaceAssetBytes(kOwner, kRepo, asset, changed));
        QVERIFY(chromium.navigate(QUrl(link)));
        QCOMPARE(settledState(chromium), QStringLiteral("damaged"));
        QCOMPARE(status(chromium), kDamaged);
        shot(QStringLiteral("sealed-page-damaged.png"), chromium.screenshot());

        // A deleted share has expired.
        const testing::HttpResult deleted =
            testing::httpRequest("DELETE",
                                 QUrl(m_server->origin().toString() +
                                      QStringLiteral("/repos/velmo-demo/shared-files/releases/assets/") +
                                      link.section(u'#', 1).section(u'.', 0, 0)),
                                 {}, {{"User-Agent", "test"}, {"Authorization", "token " + kToken.toUtf8()}});
        QCOMPARE(deleted.status, 204);
        QVERIFY(chromium.navigate(QUrl(link)));
        QCOMPARE(settledState(chromium), QStringLiteral("expired"));
        QCOMPARE(status(chromium), kExpired);
        stopProgram();
    }

    // Several hundred MB, by hand (VELMO_SEALED_LARGE_MIB=300): the time of each side and the peak
    // memory of each process.
    void aLargeSealedFile()
    {
        const qint64 mib = qEnvironmentVariableIntValue("VELMO_SEALED_LARGE_MIB");
        if (mib <= 0)
            QSKIP("a large sealed file only with VELMO_SEALED_LARGE_MIB set");
        startProgram();
        m_server->setRecordBodies(false);
        const QByteArray original = noise(mib << 20, 7);
        const qint64 before = ownPeakKiB();
        QElapsedTimer sharing;
        sharing.start();
        const QString link = shareSealed(original, 1800000);
        const qint64 shareMs = sharing.elapsed();
        QVERIFY(!link.isEmpty());
        const qint64 velmoPeak = ownPeakKiB();

        testing::ChromiumPage chromium({QStringLiteral("--disable-blink-features=FileSystemAccessLocal")});
        QVERIFY2(chromium.isRunning(), qPrintable(chromium.problem()));
        QVERIFY(chromium.allowDownloads(m_downloads.path()));
        QElapsedTimer opening;
        opening.start();
        QVERIFY(chromium.navigate(QUrl(link)));
        QCOMPARE(settledState(chromium), QStringLiteral("ready"));
        QVERIFY(chromium.click(QStringLiteral("#save")));
        QVERIFY2(
            chromium.waitFor(
                QStringLiteral("document.getElementById('sealed-page').dataset.state === 'saved'"), 1800000),
            qPrintable(status(chromium)));
        const QByteArray savedBytes = saved(m_screen->text("fileNameText"), 600000);
        const qint64 openMs = opening.elapsed();
        QVERIFY(savedBytes == archiveBuilt());
        qInfo("sealed share of %lld MiB: Velmo %lld ms to the link, peak resident %lld MiB (%lld MiB before "
              "the drop; "
              "the in-process stand-in keeps the asset too); Chromium %lld ms to the saved file, its largest "
              "process "
              "peaked at %lld MiB, all its processes hold %lld MiB at the end",
              mib, shareMs, velmoPeak >> 10, before >> 10, openMs, chromium.peakProcessKiB() >> 10,
              chromium.residentKiB() >> 10);
        stopProgram();
    }
};

QTEST_MAIN(TestSealedE2E)
#include "tst_sealed_e2e.moc"
