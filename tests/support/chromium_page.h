// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

class QWebSocket;

namespace testing {

//! A real browser for the tests: Debian's headless Chromium, started with a profile of its own and
//! driven through its DevTools protocol over a WebSocket, one page at a time.
class ChromiumPage final
{
public:
    //! Starts Chromium with `extraArguments` beside the ones every run needs; isRunning() tells
    //! whether it came up.
    explicit ChromiumPage(const QStringList &extraArguments = {});
    ~ChromiumPage();
    ChromiumPage(const ChromiumPage &) = delete;
    ChromiumPage &operator=(const ChromiumPage &) = delete;

    //! Where Debian installs it; empty when it is not installed.
    [[nodiscard]] static QString executable();
    [[nodiscard]] bool isRunning() const { return m_page != nullptr; }
    //! Why it is not running.
    [[nodiscard]] const QString &problem() const { return m_problem; }
    [[nodiscard]] qint64 processId() const { return m_process.processId(); }

    //! Sends one command to the page (or, `browser`, to the browser) and waits for its result;
    //! nothing when it failed or took longer than `timeoutMs`.
    std::optional<QJsonObject> command(const QString &method, const QJsonObject &params = {},
                                       int timeoutMs = 30000, bool browser = false);
    //! Loads `url` and waits for its load event.
    bool navigate(const QUrl &url, int timeoutMs = 30000);
    //! The value of a JavaScript expression, promises awaited.
    std::optional<QJsonValue> evaluate(const QString &expression, int timeoutMs = 30000);
    //! Waits until `expression` is true.
    bool waitFor(const QString &expression, int timeoutMs = 30000);
    //! Clicks the middle of the element `selector` names, as a person's mouse does.
    bool click(const QString &selector);
    //! A PNG of the page as it is shown.
    QByteArray screenshot();
    //! Saves downloads into `folder`.
    bool allowDownloads(const QString &folder);
    //! The page's address as the address bar shows it.
    std::optional<QString> address();
    //! Every console message and uncaught exception the page had, for a failure's words.
    [[nodiscard]] const QStringList &console() const { return m_console; }

    //! The highest resident memory any of the browser's processes reached, and all of them
    //! together now, in KiB (VmHWM and VmRSS from /proc).
    [[nodiscard]] qint64 peakProcessKiB() const;
    [[nodiscard]] qint64 residentKiB() const;

private:
    void onMessage(const QString &text);
    [[nodiscard]] QList<qint64> processTree() const;

    // Under /tmp, not the test's own TMPDIR: Chromium puts a Unix socket in it, and a socket's path
    // may be at most 107 bytes, which a clone in a deep folder exceeds.
    QTemporaryDir m_profile{QStringLiteral("/tmp/velmo-chromium-XXXXXX")};
    QProcess m_process;
    std::unique_ptr<QWebSocket> m_browser;
    std::unique_ptr<QWebSocket> m_page;
    QString m_problem;
    int m_nextId = 0;
    QHash<int, QJsonObject> m_replies;
    QStringList m_events;
    QStringList m_console;
};

} // namespace testing
