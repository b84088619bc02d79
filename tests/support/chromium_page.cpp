// SPDX-License-Identifier: MIT
#include "support/chromium_page.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTest>
#include <QWebSocket>

#include <unistd.h>

namespace testing {

namespace {

bool openSocket(QWebSocket &socket, const QUrl &url)
{
    socket.open(url);
    return QTest::qWaitFor([&socket] { return socket.state() == QAbstractSocket::ConnectedState; }, 10000);
}

} // namespace

QString ChromiumPage::executable()
{
    for (const char *path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"}) {
        if (QFileInfo(QString::fromLatin1(path)).isExecutable())
            return QString::fromLatin1(path);
    }
    return {};
}

ChromiumPage::ChromiumPage(const QStringList &extraArguments)
{
    const QString program = executable();
    if (program.isEmpty()) {
        m_problem = QStringLiteral("Chromium is not installed (scripts/install-deps installs it)");
        return;
    }
    QStringList arguments{QStringLiteral("--headless"),
                          QStringLiteral("--disable-gpu"),
                          QStringLiteral("--no-first-run"),
                          QStringLiteral("--no-default-browser-check"),
                          QStringLiteral("--disable-background-networking"),
                          QStringLiteral("--disable-component-update"),
                          QStringLiteral("--disable-sync"),
                          QStringLiteral("--window-size=900,700"),
                          QStringLiteral("--remote-debugging-port=0"),
                          QStringLiteral("--user-data-dir=") + m_profile.path()};
    // Chromium's sandbox refuses to run as root; a person's browser keeps it.
    if (::geteuid() == 0)
        arguments << QStringLiteral("--no-sandbox");
    arguments << extraArguments << QStringLiteral("about:blank");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMPDIR"), m_profile.path());
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(10000)) {
        m_problem = QStringLiteral("Chromium did not start: ") + m_process.errorString();
        return;
    }
    // "DevTools listening on ws://127.0.0.1:PORT/devtools/browser/ID" on standard error.
    QByteArray said;
    QUrl browserUrl;
    const bool listening = QTest::qWaitFor(
        [&] {
            said += m_process.readAllStandardError();
            const QRegularExpressionMatch match =
                QRegularExpression(QStringLiteral(R"(DevTools listening on (ws://\S+))"))
                    .match(QString::fromUtf8(said));
            if (match.hasMatch())
                browserUrl = QUrl(match.captured(1));
            return browserUrl.isValid() || m_process.state() == QProcess::NotRunning;
        },
        20000);
    if (!listening || !browserUrl.isValid()) {
        m_problem =
            QStringLiteral("Chromium gave no DevTools address: ") + QString::fromUtf8(said.right(2000));
        return;
    }
    m_browser = std::make_unique<QWebSocket>();
    QObject::connect(m_browser.get(), &QWebSocket::textMessageReceived, m_browser.get(),
                     [this](const QString &text) { onMessage(text); });
    if (!openSocket(*m_browser, browserUrl)) {
        m_problem = QStringLiteral("Chromium's DevTools socket did not open");
        return;
    }
    // The page it opened, through the list the same port serves.
    QNetworkAccessManager network;
    QUrl list = browserUrl;
    list.setScheme(QStringLiteral("http"));
    list.setPath(QStringLiteral("/json/list"));
    QUrl pageUrl;
    QTest::qWaitFor(
        [&] {
            std::unique_ptr<QNetworkReply> reply(network.get(QNetworkRequest(list)));
            if (!QTest::qWaitFor([&] { return reply->isFinished(); }, 5000))
                return false;
            for (const QJsonValue &target : QJsonDocument::fromJson(reply->readAll()).array()) {
                if (target[QLatin1String("type")].toString() == u"page")
                    pageUrl = QUrl(target[QLatin1String("webSocketDebuggerUrl")].toString());
            }
            return pageUrl.isValid();
        },
        10000);
    auto page = std::make_unique<QWebSocket>();
    QObject::connect(page.get(), &QWebSocket::textMessageReceived, page.get(),
                     [this](const QString &text) { onMessage(text); });
    if (!pageUrl.isValid() || !openSocket(*page, pageUrl)) {
        m_problem = QStringLiteral("Chromium's page gave no DevTools socket");
        return;
    }
    m_page = std::move(page);
    command(QStringLiteral("Page.enable"));
    command(QStringLiteral("Runtime.enable"));
}

ChromiumPage::~ChromiumPage()
{
    if (m_browser && m_browser->state() == QAbstractSocket::ConnectedState)
        command(QStringLiteral("Browser.close"), {}, 5000, true);
    m_page.reset();
    m_browser.reset();
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

void ChromiumPage::onMessage(const QString &text)
{
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8()).object();
    if (message.contains(QLatin1String("id"))) {
        m_replies.insert(message.value(QLatin1String("id")).toInt(), message);
        return;
    }
    const QString method = message.value(QLatin1String("method")).toString();
    m_events << method;
    const QJsonObject params = message.value(QLatin1String("params")).toObject();
    if (method == u"Runtime.consoleAPICalled") {
        QStringList parts;
        for (const QJsonValue &argument : params.value(QLatin1String("args")).toArray())
            parts << argument[QLatin1String("value")].toVariant().toString();
        m_console << QStringLiteral("console: ") + parts.join(u' ');
    } else if (method == u"Runtime.exceptionThrown") {
        m_console << QStringLiteral("exception: ") +
                         params[QLatin1String("exceptionDetails")][QLatin1String("exception")]
                               [QLatin1String("description")]
                                   .toString();
    } else if (method == u"Browser.downloadProgress") {
        m_events << QStringLiteral("download:") + params.value(QLatin1String("state")).toString();
    }
}

std::optional<QJsonObject> ChromiumPage::command(const QString &method, const QJsonObject &params,
                                                 int timeoutMs, bool browser)
{
    QWebSocket *socket = browser ? m_browser.get() : m_page.get();
    if (!socket)
        return std::nullopt;
    const int id = ++m_nextId;
    socket->sendTextMessage(QString::fromUtf8(QJsonDocument(QJsonObject{{QStringLiteral("id"), id},
                                                                        {QStringLiteral("method"), method},
                                                                        {QStringLiteral("params"), params}})
                                                  .toJson(QJsonDocument::Compact)));
    if (!QTest::qWaitFor([&] { return m_replies.contains(id); }, timeoutMs))
        return std::nullopt;
    const QJsonObject reply = m_replies.take(id);
    if (reply.contains(QLatin1String("error"))) {
        m_console << method + QStringLiteral(" failed: ") +
                         QString::fromUtf8(
                             QJsonDocument(reply.value(QLatin1String("error")).toObject()).toJson());
        return std::nullopt;
    }
    return reply.value(QLatin1String("result")).toObject();
}

bool ChromiumPage::navigate(const QUrl &url, int timeoutMs)
{
    m_events.removeAll(QStringLiteral("Page.loadEventFired"));
    if (!command(QStringLiteral("Page.navigate"),
                 {{QStringLiteral("url"), url.toString(QUrl::FullyEncoded)}}))
        return false;
    return QTest::qWaitFor([this] { return m_events.contains(QStringLiteral("Page.loadEventFired")); },
                           timeoutMs);
}

std::optional<QJsonValue> ChromiumPage::evaluate(const QString &expression, int timeoutMs)
{
    const std::optional<QJsonObject> result = command(QStringLiteral("Runtime.evaluate"),
                                                      {{QStringLiteral("expression"), expression},
                                                       {QStringLiteral("awaitPromise"), true},
                                                       {QStringLiteral("returnByValue"), true}},
                                                      timeoutMs);
    if (!result)
        return std::nullopt;
    if (result->contains(QLatin1String("exceptionDetails"))) {
        m_console << QStringLiteral("evaluate threw: ") +
                         QString::fromUtf8(
                             QJsonDocument(result->value(QLatin1String("exceptionDetails")).toObject())
                                 .toJson(QJsonDocument::Compact));
        return std::nullopt;
    }
    return result->value(QLatin1String("result")).toObject().value(QLatin1String("value"));
}

bool ChromiumPage::waitFor(const QString &expression, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            const std::optional<QJsonValue> value = evaluate(expression, 5000);
            return value && value->toBool();
        },
        timeoutMs);
}

bool ChromiumPage::click(const QString &selector)
{
    const std::optional<QJsonValue> box = evaluate(
        QStringLiteral("(() => { const r = document.querySelector(%1).getBoundingClientRect(); "
                       "return [r.x + r.width / 2, r.y + r.height / 2]; })()")
            .arg(QString::fromUtf8(QJsonDocument(QJsonArray{selector}).toJson(QJsonDocument::Compact))
                     .mid(1)
                     .chopped(1)));
    if (!box || !box->isArray())
        return false;
    const double x = box->toArray().at(0).toDouble();
    const double y = box->toArray().at(1).toDouble();
    for (const char *type : {"mousePressed", "mouseReleased"}) {
        if (!command(QStringLiteral("Input.dispatchMouseEvent"),
                     {{QStringLiteral("type"), QString::fromLatin1(type)},
                      {QStringLiteral("x"), x},
                      {QStringLiteral("y"), y},
                      {QStringLiteral("button"), QStringLiteral("left")},
                      {QStringLiteral("clickCount"), 1}}))
            return false;
    }
    return true;
}

QByteArray ChromiumPage::screenshot()
{
    const std::optional<QJsonObject> shot = command(QStringLiteral("Page.captureScreenshot"),
                                                    {{QStringLiteral("format"), QStringLiteral("png")}});
    return shot ? QByteArray::fromBase64(shot->value(QLatin1String("data")).toString().toLatin1())
                : QByteArray();
}

bool ChromiumPage::allowDownloads(const QString &folder)
{
    return command(QStringLiteral("Browser.setDownloadBehavior"),
                   {{QStringLiteral("behavior"), QStringLiteral("allow")},
                    {QStringLiteral("downloadPath"), QDir(folder).absolutePath()},
                    {QStringLiteral("eventsEnabled"), true}},
                   30000, true)
        .has_value();
}

std::optional<QString> ChromiumPage::address()
{
    const std::optional<QJsonValue> href = evaluate(QStringLiteral("location.href"));
    return href ? std::optional(href->toString()) : std::nullopt;
}

QList<qint64> ChromiumPage::processTree() const
{
    // Chromium's helpers (zygote, renderers, network service) are its children, or theirs.
    QHash<qint64, qint64> parents;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            parents.insert(pid, fields.at(1).toLongLong());
    }
    QList<qint64> tree{m_process.processId()};
    for (qsizetype at = 0; at < tree.size(); ++at) {
        for (auto it = parents.cbegin(); it != parents.cend(); ++it) {
            if (it.value() == tree.at(at) && !tree.contains(it.key()))
                tree << it.key();
        }
    }
    return tree;
}

namespace {

qint64 statusKiB(qint64 pid, const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

} // namespace

qint64 ChromiumPage::peakProcessKiB() const
{
    qint64 peak = 0;
    for (const qint64 pid : processTree())
        peak = std::max(peak, statusKiB(pid, "VmHWM"));
    return peak;
}

qint64 ChromiumPage::residentKiB() const
{
    qint64 sum = 0;
    for (const qint64 pid : processTree())
        sum += statusKiB(pid, "VmRSS");
    return sum;
}

} // namespace testing
