// SPDX-License-Identifier: MIT
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

#include "stand_in_http_server.h"
#include "support/chromium_page.h"

namespace {

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("a file the browser test serves is missing");
    return file.readAll();
}

} // namespace

//! The recipient page's own modules in a real browser (headless Chromium): they open the format's
//! vectors, refuse every change to a sealed file, read the key as links carry it, and save a file
//! whole or not at all.
class TestSealedPage final : public QObject
{
    Q_OBJECT

private slots:
    void thePagesModulesKeepTheFormat()
    {
        const QString page = QStringLiteral(VELMO_SOURCE_DIR "/src/services/sealed_page/");
        const QString browser = QStringLiteral(VELMO_SOURCE_DIR "/tests/browser/");
        const QHash<QByteArray, QPair<QByteArray, QByteArray>> files{
            {"/format_test.html", {contentsOf(browser + QStringLiteral("format_test.html")), "text/html"}},
            {"/format_test.js", {contentsOf(browser + QStringLiteral("format_test.js")), "text/javascript"}},
            {"/sealed-format.js", {contentsOf(page + QStringLiteral("sealed-format.js")), "text/javascript"}},
            {"/sealed-save.js", {contentsOf(page + QStringLiteral("sealed-save.js")), "text/javascript"}},
            {"/sealed_vectors.json",
             {contentsOf(QStringLiteral(VELMO_SOURCE_DIR "/tests/data/sealed_vectors.json")),
              "application/json"}},
        };
        StandInHttpServer site([](const StandInRequest &) { return false; },
                               [&files](const StandInRequest &request) {
                                   const auto file = files.constFind(request.path);
                                   if (file == files.cend())
                                       return StandInAnswer(404, "Not Found", "text/plain");
                                   return StandInAnswer(200, file->first, file->second);
                               });
        const std::optional<quint16> port = site.listenOn(0);
        QVERIFY(port);

        testing::ChromiumPage chromium;
        QVERIFY2(chromium.isRunning(), qPrintable(chromium.problem()));
        QVERIFY(chromium.navigate(
            StandInHttpServer::originOf(*port).resolved(QUrl(QStringLiteral("/format_test.html")))));
        const std::optional<QJsonValue> value = chromium.evaluate(QStringLiteral("window.results"), 120000);
        QVERIFY2(value && value->isObject(), qPrintable(chromium.console().join(u'\n')));
        const QJsonObject results = value->toObject();
        QVERIFY2(!results.contains(QLatin1String("error")),
                 qPrintable(results.value(QLatin1String("error")).toString()));

        QVERIFY(results.value(QLatin1String("sameAssociatedData")).toBool());
        const QJsonArray vectors = results.value(QLatin1String("vectors")).toArray();
        QCOMPARE(vectors.size(), 5);
        for (const QJsonValue &vector : vectors) {
            const QByteArray length = QByteArray::number(vector[QLatin1String("length")].toInteger());
            QVERIFY2(vector[QLatin1String("matches")].toBool(), length);
            QVERIFY2(vector[QLatin1String("opens")].toBool(), length);
        }
        QVERIFY(results.value(QLatin1String("untouchedOpens")).toBool());
        const QJsonObject changes = results.value(QLatin1String("changes")).toObject();
        QCOMPARE(changes.size(), 18);
        for (auto it = changes.constBegin(); it != changes.constEnd(); ++it)
            QVERIFY2(it.value().toString() == u"refused",
                     qPrintable(it.key() + QStringLiteral(": ") + it.value().toString()));
        const QJsonObject keys = results.value(QLatin1String("keys")).toObject();
        QCOMPARE(keys.size(), 7);
        for (auto it = keys.constBegin(); it != keys.constEnd(); ++it)
            QVERIFY2(it.value().toBool(), qPrintable(it.key()));

        // A save that fails anywhere leaves nothing: the write is aborted, the file stays empty.
        const QJsonObject saving = results.value(QLatin1String("saving")).toObject();
        const QJsonObject whole = saving.value(QLatin1String("whole")).toObject();
        QCOMPARE(whole.value(QLatin1String("outcome")).toString(), QStringLiteral("saved"));
        QCOMPARE(whole.value(QLatin1String("name")).toString(), QStringLiteral("a.zip"));
        QVERIFY(whole.value(QLatin1String("savedIsBody")).toBool());
        QCOMPARE(whole.value(QLatin1String("savedBytes")).toInteger(),
                 whole.value(QLatin1String("size")).toInteger());
        for (const char *name : {"changed", "cut short"}) {
            const QJsonObject failed = saving.value(QLatin1String(name)).toObject();
            QCOMPARE(failed.value(QLatin1String("outcome")).toString(), QStringLiteral("refused"));
            QCOMPARE(failed.value(QLatin1String("savedBytes")).toInteger(), 0);
        }
    }
};

QTEST_MAIN(TestSealedPage)
#include "tst_sealed_page.moc"
