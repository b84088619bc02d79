// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include <QDateTime>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

class QFile;

//! The Qt logging category of the developer log: entries reach the platform's debugger-visible
//! log (stderr, the Windows debugger output, the unified log on macOS) through it.
Q_DECLARE_LOGGING_CATEGORY(velmoLog)

//! Levels, in ascending order; `Nothing` is only a bound and cannot be logged.
enum class LogLevel
{
    Verbose,
    Debug,
    Info,
    Warning,
    Error,
    Wtf,
    Nothing
};

//! "Level.debug" and so on: the name a file record gives the level.
[[nodiscard]] QString levelName(LogLevel level);
//! "D" and so on: the letter of the developer log's source name.
[[nodiscard]] QString levelLetter(LogLevel level);
//! The level's 256-colour palette entry; debug has none.
[[nodiscard]] std::optional<int> levelColour(LogLevel level);
//! `text` wrapped in the 256-colour escape of `colour`, unchanged without a colour.
[[nodiscard]] QString colouredText(const QString &text, std::optional<int> colour);

//! One call of the logger.
struct LogEvent
{
    LogLevel level = LogLevel::Debug;
    QString message;
    std::optional<QString> error;
    std::optional<QString> stackTrace;
    QDateTime time;
};

//! One entry of the developer log, as the logger sends it. Entries of a log call carry its level;
//! the log folder's announcement has no level and no source name.
struct DeveloperLogEntry
{
    std::optional<LogLevel> level;
    QString message;
    std::optional<QString> error;
    //! What the developer log shows: the message (with the error when there is a stack trace),
    //! wrapped in the level's colour escape.
    QString text;
    //! "HH:MM:SS.mmm :: L", for example "14:03:07.453 :: D".
    QString sourceName;
    //! 0, or 2000 for an entry with a stack trace.
    int severity = 0;
    std::optional<QString> stackTrace;
};

//! What the logger needs from the world, replaceable by tests.
struct LoggerSeams
{
    using Task = std::function<void()>;

    //! The local date and time.
    std::function<QDateTime()> now;
    //! Runs a task once after a delay on the UI thread's event loop.
    std::function<void(std::chrono::milliseconds delay, Task task)> schedule;
    //! The user's temporary directory; absent when the platform cannot give one.
    std::function<std::optional<QString>()> temporaryDirectory;
    //! The user's downloads directory; absent when the platform reports none.
    std::function<std::optional<QString>()> downloadsDirectory;

    //! The real clock, event loop and directories.
    [[nodiscard]] static LoggerSeams system();
};

//! Decides which events reach the printer.
class LogFilter
{
public:
    virtual ~LogFilter() = default;
    [[nodiscard]] virtual bool shouldLog(const LogEvent &event) = 0;
};

//! Lets every event through, at every level and in every build.
class PassThroughFilter final : public LogFilter
{
public:
    [[nodiscard]] bool shouldLog(const LogEvent &) override { return true; }
};

//! Turns an event into the lines the output stage prints.
class LogPrinter
{
public:
    virtual ~LogPrinter() = default;
    [[nodiscard]] virtual QStringList log(const LogEvent &event) = 0;
};

//! Prints the printer's lines to standard output.
class LogOutput
{
public:
    virtual ~LogOutput() = default;
    virtual void output(const QStringList &lines);
};

//! Sends each event to the developer log at once and, on Windows, appends its record to the daily
//! log file one second later. Hands no lines to the output stage.
class LogOutputPrinter final : public LogPrinter
{
public:
    //! On Windows starts the search for the log folder and returns at once.
    explicit LogOutputPrinter(LoggerSeams seams);
    ~LogOutputPrinter() override;
    LogOutputPrinter(const LogOutputPrinter &) = delete;
    LogOutputPrinter &operator=(const LogOutputPrinter &) = delete;

    [[nodiscard]] QStringList log(const LogEvent &event) override;

    //! Opens the day's file, YYYY-MM-DD.txt in the log folder, for appending.
    void setLogCapture();

    //! The record of an event as the file gets it, without the line feed that ends it.
    [[nodiscard]] static QString fileRecord(const LogEvent &event);
    //! The developer log entry of an event.
    [[nodiscard]] static DeveloperLogEntry developerLogEntry(const LogEvent &event);

    //! The folder of the daily file, once the search has found it.
    [[nodiscard]] std::optional<QString> logFolderPath() const;
    //! The path of the open daily file, absent until it is open.
    [[nodiscard]] std::optional<QString> logFilePath() const;

private:
    struct State;

    void searchLogFolder();
    void searchDownloadsFolder();
    void useLogFolder(const QString &folder);

    LoggerSeams m_seams;
    std::shared_ptr<State> m_state;
};

//! The one process-wide logger: a filter, the printer and an output stage. Progress goes out at
//! debug level, failures at error level. Every text it emits has the registered secrets and any
//! `token=` query value replaced by "[redacted]".
//!
//! Tests: call Logger::reset() (optionally with seams) before each case, then
//! Logger::setDeveloperLogSink() to collect the entries a case logs, for example
//!     QList<DeveloperLogEntry> entries;
//!     Logger::reset();
//!     Logger::setDeveloperLogSink([&](const DeveloperLogEntry &e) { entries << e; });
//!     ... QCOMPARE(entries.last().message, "Started Zipping Files");
class Logger final
{
public:
    //! `now` stamps each event with the time of its call.
    Logger(std::unique_ptr<LogFilter> filter, std::unique_ptr<LogPrinter> printer,
           std::unique_ptr<LogOutput> output, std::function<QDateTime()> now);
    Logger(const Logger &) = delete;
    Logger &operator=(const Logger &) = delete;

    //! Logs a progress line.
    void debug(const QString &message);
    //! Logs a failure with the error's text and the stack where it happened, each when known.
    void error(const QString &message, const std::optional<QString> &error = std::nullopt,
               const std::optional<QString> &stackTrace = std::nullopt);
    //! Logs at any level but `Nothing`, which is refused with an ArgumentError.
    void log(LogLevel level, const QString &message, const std::optional<QString> &error = std::nullopt,
             const std::optional<QString> &stackTrace = std::nullopt);

    //! Writes `lines` to standard output through the output stage, redacted: for the few messages that
    //! go there rather than to the developer log (a service that cannot be made, a font that cannot be
    //! loaded).
    void print(const QStringList &lines);

    //! The printer, when it is the process-wide logger's LogOutputPrinter.
    [[nodiscard]] LogOutputPrinter *outputPrinter() const;

    //! A text that must never appear in anything logged (the GitHub token). Empty texts are ignored.
    static void addSecret(const QString &secret);
    //! `text` with every registered secret and every `token=` query value, plain or percent-encoded
    //! inside another query, replaced by "[redacted]". A secret counts only whole: inside a longer
    //! word it is another word ("tok" in "token").
    [[nodiscard]] static QString redacted(const QString &text);

    //! Sends developer log entries to `sink` instead of Qt's message log; an empty function
    //! restores Qt's message log.
    static void setDeveloperLogSink(std::function<void(const DeveloperLogEntry &)> sink);

    //! Forgets the process-wide logger, the secrets and the sink; the next logger() is built
    //! afresh with `seams` (the real ones by default).
    static void reset(LoggerSeams seams = LoggerSeams::system());

private:
    std::unique_ptr<LogFilter> m_filter;
    std::unique_ptr<LogPrinter> m_printer;
    std::unique_ptr<LogOutput> m_output;
    std::function<QDateTime()> m_now;
};

//! The process-wide logger, created on first use.
[[nodiscard]] Logger &logger();
