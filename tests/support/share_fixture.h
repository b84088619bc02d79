// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <memory>

#include <QCoroTask>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QList>
#include <QSignalSpy>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include "providers/file_notifier.h"
#include "services/expiry_service.h"
#include "services/file_service.h"
#include "services/github_service.h"
#include "services/history_service.h"
#include "services/locator.h"
#include "services/logger.h"
#include "services/random_service.h"
#include "services/settings.h"
#include "services/shortener_service.h"
#include "services/toast_service.h"
#include "services/zip_service.h"
#include "stand_in_server.h"
#include "support/fake_file_dialog.h"
#include "support/process_state.h"

namespace testing {

//! What a ShareFixture sets up; the defaults suit most cases.
struct ShareOptions
{
    QString token = QStringLiteral("ghp_FixtureToken0123456789abcdef");
    QString owner = QStringLiteral("velmo-demo");
    QString repo = QStringLiteral("shared-files");
    //! 14:05:09 local time on 3 March 2024: the commit date reads 03-03-2024 02:05:09.
    QDateTime now = QDateTime(QDate(2024, 3, 3), QTime(14, 5, 9, 250));
    std::uint64_t seed = 7;
    //! The upload's inactivity limit.
    std::chrono::milliseconds transferTimeout{60000};
    //! The shortener's limit on a whole request; its own (10 s) when absent.
    std::optional<std::chrono::milliseconds> shortenerTimeLimit;
    //! Lines that replace the generated settings text entirely when not empty.
    std::optional<QString> settingsText;
    //! The logger's clock, timers and folders; the real ones when absent.
    std::optional<LoggerSeams> loggerSeams;
};

//! Where one share, started the way the screen starts it, left the screen.
struct ShareOutcome
{
    //! The notifier announced a finished run.
    bool finished = false;
    //! The reason the notifier announced for a failed run.
    std::optional<QString> failure;
    bool loading = false;
    bool zipping = false;
    std::optional<QString> link;
    QString fileName;
};

//! Everything a share needs, pointed at an in-process stand-in: the settings, a fresh registry
//! with a fixed clock and random source and a scripted file dialog, and the logger's entries
//! collected. One per test case; the table-driven fault tests build theirs the same way.
class ShareFixture
{
public:
    using Options = ShareOptions;

    explicit ShareFixture(Options options = Options()) : m_options(std::move(options))
    {
        m_server.setToken(m_options.token);
        m_server.addRepository(m_options.owner, m_options.repo);
        if (!m_server.start())
            qFatal("the stand-in could not listen");

        Logger::reset(m_options.loggerSeams.value_or(LoggerSeams::system()));
        Logger::setDeveloperLogSink([this](const DeveloperLogEntry &entry) { m_entries << entry; });

        locator().reset();
        const QDateTime now = m_options.now;
        const std::uint64_t seed = m_options.seed;
        locator().registerLazySingleton<GithubService>(
            [this, now] { return std::make_unique<GithubService>(settings(), [now] { return now; }); });
        locator().registerLazySingleton<ShortenerService>([this, now] {
            auto service = ShortenerService::create(settings(), [now] {
                return std::chrono::system_clock::time_point(
                    std::chrono::milliseconds(now.toMSecsSinceEpoch()));
            });
            if (m_options.shortenerTimeLimit)
                service->setTimeLimit(*m_options.shortenerTimeLimit);
            return service;
        });
        locator().registerLazySingleton<RandomService>(
            [seed] { return std::make_unique<RandomService>(seed); });
        locator().registerLazySingleton<ZipService>([] { return std::make_unique<ZipService>(); });
        locator().registerLazySingleton<FileService>(
            [] { return std::make_unique<FileService>(std::make_unique<FakeFileDialog>()); });
        locator().registerLazySingleton<ToastService>([] { return std::make_unique<ToastService>(); });
        locator().registerLazySingleton<HistoryService>(
            [path = historyPath()] { return std::make_unique<HistoryService>(path); });
        locator().registerLazySingleton<ExpiryService>([] { return std::make_unique<ExpiryService>(); });
    }

    ~ShareFixture() { resetProcessState(); }

    ShareFixture(const ShareFixture &) = delete;
    ShareFixture &operator=(const ShareFixture &) = delete;

    [[nodiscard]] StandInServer &server() { return m_server; }
    //! Where the history of this fixture's shares is kept.
    [[nodiscard]] QString historyPath() const
    {
        return m_historyFolder.filePath(QStringLiteral("history.json"));
    }
    [[nodiscard]] const Options &options() const { return m_options; }

    //! Replaces the settings the services get; takes effect for services not made yet.
    void setSettingsText(const QString &text) { m_options.settingsText = text; }
    //! The settings the services get: the options' text, or the text pointing at the stand-in.
    [[nodiscard]] Settings settings() const
    {
        return Settings::fromText(m_options.settingsText.value_or(settingsText()));
    }

    //! The settings text pointing at the stand-in.
    [[nodiscard]] QString settingsText() const
    {
        return QStringLiteral("GITHUB_TOKEN=%1\nGITHUB_USERNAME=%2\nGITHUB_REPO_NAME=%3\n"
                              "GITHUB_API_BASE_URL=%4\nSHORTENER_BASE_URL=%5\n")
            .arg(m_options.token, m_options.owner, m_options.repo, m_server.githubApiBaseUrl().toString(),
                 m_server.shortenerBaseUrl().toString());
    }

    //! The services, built on first use with the fixture's time limits.
    [[nodiscard]] GithubService &github()
    {
        auto &service = locator().get<GithubService>();
        service.setTransferTimeout(m_options.transferTimeout);
        return service;
    }
    [[nodiscard]] ShortenerService &shortener() { return locator().get<ShortenerService>(); }
    //! The share flow with the scripted dialog in place.
    [[nodiscard]] FileService &files()
    {
        (void)github();
        auto &service = locator().get<FileService>();
        if (!m_dialogInstalled) {
            auto dialog = std::make_unique<FakeFileDialog>();
            m_dialog = dialog.get();
            service.setFileDialog(std::move(dialog));
            m_dialogInstalled = true;
        }
        return service;
    }
    [[nodiscard]] FakeFileDialog &dialog()
    {
        (void)files();
        return *m_dialog;
    }

    //! Writes a file of the test's own (relative path, made under a private folder) and gives its path.
    QString writeFile(const QString &relativePath, const QByteArray &bytes)
    {
        const QString path = m_files.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("could not write a fixture file");
        return path;
    }
    [[nodiscard]] QString filesFolder() const { return m_files.path(); }

    //! Drops `items` on a FileNotifier as the screen does and waits until it announces the end of
    //! the run (or `timeoutMs` passes, leaving both `finished` and `failure` unset).
    ShareOutcome shareThroughNotifier(const QList<QUrl> &items, int timeoutMs = 30000)
    {
        (void)files();
        FileNotifier notifier;
        QSignalSpy notified(&notifier, &FileNotifier::notified);
        QSignalSpy failed(&notifier, &FileNotifier::failed);
        notifier.getLinkFromDroppedFiles(items);
        (void)QTest::qWaitFor([&] { return !notified.isEmpty() || !failed.isEmpty(); }, timeoutMs);
        ShareOutcome outcome;
        outcome.finished = !notified.isEmpty();
        if (!failed.isEmpty())
            outcome.failure = failed.first().first().toString();
        const ShareState &state = *notifier.state();
        outcome.loading = state.loading();
        outcome.zipping = state.zipping();
        outcome.link = state.link();
        outcome.fileName = state.fileName();
        return outcome;
    }

    [[nodiscard]] const QList<DeveloperLogEntry> &entries() const { return m_entries; }
    void clearEntries() { m_entries.clear(); }
    //! The messages logged at `level`, oldest first.
    [[nodiscard]] QStringList messages(LogLevel level) const
    {
        QStringList list;
        for (const DeveloperLogEntry &entry : m_entries) {
            if (entry.level == level)
                list << entry.message;
        }
        return list;
    }
    //! True when `text` appears in any part of any entry logged so far.
    [[nodiscard]] bool logged(const QString &text) const
    {
        for (const DeveloperLogEntry &entry : m_entries) {
            if (entry.message.contains(text) || entry.text.contains(text) ||
                entry.error.value_or(QString()).contains(text) ||
                entry.stackTrace.value_or(QString()).contains(text))
                return true;
        }
        return false;
    }

private:
    Options m_options;
    QTemporaryDir m_historyFolder;
    StandInServer m_server;
    QTemporaryDir m_files;
    QList<DeveloperLogEntry> m_entries;
    FakeFileDialog *m_dialog = nullptr;
    bool m_dialogInstalled = false;
};

//! How a task ended: its value or its failure.
template <typename T> struct Outcome
{
    std::optional<T> value;
    std::exception_ptr failure;
    bool finished = false;
};

//! What a task of nothing gives.
struct Done
{
};

template <typename T> QCoro::Task<void> _collect(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> outcome)
{
    try {
        outcome->value.emplace(co_await std::move(task));
    } catch (...) {
        outcome->failure = std::current_exception();
    }
    outcome->finished = true;
}

inline QCoro::Task<Done> _asDone(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return Done{};
}

//! Starts `task` and gives its outcome, filled in once it ends; the caller turns the event loop.
template <typename T> auto start(QCoro::Task<T> task)
{
    using Stored = std::conditional_t<std::is_void_v<T>, Done, T>;
    auto outcome = std::make_shared<Outcome<Stored>>();
    if constexpr (std::is_void_v<T>)
        (void)_collect<Done>(_asDone(std::move(task)), outcome);
    else
        (void)_collect<T>(std::move(task), outcome);
    return outcome;
}

//! Runs `task` to its end (or `timeoutMs`) on the event loop and gives its outcome.
template <typename T> auto runToEnd(QCoro::Task<T> task, int timeoutMs = 30000)
{
    auto outcome = start(std::move(task));
    (void)QTest::qWaitFor([&] { return outcome->finished; }, timeoutMs);
    return outcome;
}

//! The readable message of a failure ("" when there is none).
inline QString failureText(const std::exception_ptr &failure)
{
    if (!failure)
        return {};
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

} // namespace testing
