// SPDX-License-Identifier: MIT
#include "services/logger.h"

#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

#include "errors/errors.h"
#include "platform/os.h"

Q_LOGGING_CATEGORY(velmoLog, "velmo")

using namespace std::chrono_literals;

namespace {

constexpr auto fileWriteDelay = 1s;
constexpr int stackTraceSeverity = 2000;
constexpr int logFileFailureSeverity = 900;

struct Globals
{
    LoggerSeams seams = LoggerSeams::system();
    std::unique_ptr<Logger> logger;
    QStringList secrets;
    std::function<void(const DeveloperLogEntry &)> sink;
};

Globals &globals()
{
    static Globals instance;
    return instance;
}

std::optional<QString> nonEmpty(const QString &path)
{
    return path.isEmpty() ? std::nullopt : std::optional(path);
}

// HH:MM:SS followed by the first `digits` digits of the millisecond.
QString timeOfDay(const QDateTime &time, int digits)
{
    const QTime t = time.time();
    const int fraction = digits == 3 ? t.msec() : t.msec() / 10;
    return QString::asprintf("%02d:%02d:%02d.%0*d", t.hour(), t.minute(), t.second(), digits, fraction);
}

QString optionalText(const std::optional<QString> &text)
{
    return text.value_or(QStringLiteral("null"));
}

// Hands one entry, whose texts are already redacted, to the sink or to Qt's message log.
void deliverToDeveloperLog(const DeveloperLogEntry &entry)
{
    if (globals().sink) {
        globals().sink(entry);
        return;
    }
    QString line =
        entry.sourceName.isEmpty() ? entry.text : QStringLiteral("[%1] %2").arg(entry.sourceName, entry.text);
    if (entry.stackTrace)
        line += u'\n' + *entry.stackTrace;
    if (entry.severity >= 1000)
        qCCritical(velmoLog).noquote() << line;
    else if (entry.severity >= logFileFailureSeverity)
        qCWarning(velmoLog).noquote() << line;
    else
        qCDebug(velmoLog).noquote() << line;
}

// The log file cannot be had or written: the run goes on without it, and a developer can see why.
void reportLogFileFailure(const QString &what)
{
    DeveloperLogEntry entry;
    entry.level = LogLevel::Warning;
    entry.message = Logger::redacted(what);
    entry.text = colouredText(entry.message, levelColour(LogLevel::Warning));
    entry.severity = logFileFailureSeverity;
    deliverToDeveloperLog(entry);
}

void announceFolder(const QString &path)
{
    DeveloperLogEntry entry;
    entry.message = Logger::redacted(path);
    entry.text = entry.message;
    deliverToDeveloperLog(entry);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Levels
// ---------------------------------------------------------------------------------------------

QString levelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Verbose:
        return QStringLiteral("Level.verbose");
    case LogLevel::Debug:
        return QStringLiteral("Level.debug");
    case LogLevel::Info:
        return QStringLiteral("Level.info");
    case LogLevel::Warning:
        return QStringLiteral("Level.warning");
    case LogLevel::Error:
        return QStringLiteral("Level.error");
    case LogLevel::Wtf:
        return QStringLiteral("Level.wtf");
    case LogLevel::Nothing:
        break;
    }
    return QStringLiteral("Level.nothing");
}

QString levelLetter(LogLevel level)
{
    switch (level) {
    case LogLevel::Verbose:
        return QStringLiteral("V");
    case LogLevel::Debug:
        return QStringLiteral("D");
    case LogLevel::Info:
        return QStringLiteral("I");
    case LogLevel::Warning:
        return QStringLiteral("W");
    case LogLevel::Error:
        return QStringLiteral("E");
    case LogLevel::Wtf:
        return QStringLiteral("WTF");
    case LogLevel::Nothing:
        break;
    }
    return {};
}

std::optional<int> levelColour(LogLevel level)
{
    switch (level) {
    case LogLevel::Verbose:
        return 244;
    case LogLevel::Info:
        return 12;
    case LogLevel::Warning:
        return 208;
    case LogLevel::Error:
        return 196;
    case LogLevel::Wtf:
        return 199;
    case LogLevel::Debug:
    case LogLevel::Nothing:
        break;
    }
    return std::nullopt;
}

QString colouredText(const QString &text, std::optional<int> colour)
{
    if (!colour)
        return text;
    return QStringLiteral("\x1b[38;5;") + QString::number(*colour) + u'm' + text + QStringLiteral("\x1b[0m");
}

// ---------------------------------------------------------------------------------------------
// Seams and output stage
// ---------------------------------------------------------------------------------------------

LoggerSeams LoggerSeams::system()
{
    LoggerSeams seams;
    seams.now = [] {
        return QDateTime::currentDateTime();
    };
    seams.schedule = [](std::chrono::milliseconds delay, Task task) {
        // The application object lives on the UI thread, so the task runs there whoever logged.
        if (QCoreApplication *app = QCoreApplication::instance())
            QTimer::singleShot(delay, app, std::move(task));
    };
    seams.temporaryDirectory = [] {
        return nonEmpty(QStandardPaths::writableLocation(QStandardPaths::TempLocation));
    };
    seams.downloadsDirectory = [] {
        return nonEmpty(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    };
    return seams;
}

void LogOutput::output(const QStringList &lines)
{
    for (const QString &line : lines)
        std::fprintf(stdout, "%s\n", Logger::redacted(line).toUtf8().constData());
    std::fflush(stdout);
}

// ---------------------------------------------------------------------------------------------
// LogOutputPrinter
// ---------------------------------------------------------------------------------------------

struct LogOutputPrinter::State
{
    std::optional<QString> logFolderPath;
    std::unique_ptr<QFile> logFile;
    // Dies with the printer, and with it every step of the folder search still waiting to run.
    QObject searchContext;
};

LogOutputPrinter::LogOutputPrinter(LoggerSeams seams)
    : m_seams(std::move(seams)), m_state(std::make_shared<State>())
{
    if (platform::isWindows())
        searchLogFolder();
}

LogOutputPrinter::~LogOutputPrinter() = default;

QStringList LogOutputPrinter::log(const LogEvent &event)
{
    const QString record = fileRecord(event);
    m_seams.schedule(fileWriteDelay, [state = std::weak_ptr<State>(m_state), record] {
        const auto alive = state.lock();
        if (!alive || !alive->logFile)
            return;
        const QByteArray bytes = (record + u'\n').toUtf8();
        if (alive->logFile->write(bytes) != bytes.size() || !alive->logFile->flush())
            reportLogFileFailure(QStringLiteral("Could not write to the log file %1: %2")
                                     .arg(alive->logFile->fileName(), alive->logFile->errorString()));
    });
    deliverToDeveloperLog(developerLogEntry(event));
    return {};
}

QString LogOutputPrinter::fileRecord(const LogEvent &event)
{
    return QString(75, u'-') + u'\n' + QStringLiteral("LEVEL : ") + levelName(event.level) + u'\n' +
           QStringLiteral("MESSAGE : ") + timeOfDay(event.time, 2) + QStringLiteral(" :: ") + event.message +
           u'\n' + QStringLiteral("ERROR : ") + optionalText(event.error) + u'\n' +
           QStringLiteral("STACKTRACE : ") + optionalText(event.stackTrace);
}

DeveloperLogEntry LogOutputPrinter::developerLogEntry(const LogEvent &event)
{
    DeveloperLogEntry entry;
    entry.level = event.level;
    entry.message = event.message;
    entry.error = event.error;
    entry.sourceName = timeOfDay(event.time, 3) + QStringLiteral(" :: ") + levelLetter(event.level);
    const std::optional<int> colour = levelColour(event.level);
    if (event.stackTrace) {
        entry.text = colouredText(event.message + QStringLiteral(" \n") + optionalText(event.error), colour);
        entry.severity = stackTraceSeverity;
        entry.stackTrace = event.stackTrace;
    } else {
        entry.text = colouredText(event.message, colour);
    }
    return entry;
}

void LogOutputPrinter::setLogCapture()
{
    const QDate today = m_seams.now().date();
    const QString name = QString::asprintf("%04d-%02d-%02d.txt", today.year(), today.month(), today.day());
    auto file = std::make_unique<QFile>(QDir(m_state->logFolderPath.value_or(QString())).filePath(name));
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append))
        throw FileSystemError(QStringLiteral("Could not open the log file %1: %2")
                                  .arg(QDir::toNativeSeparators(file->fileName()), file->errorString()));
    m_state->logFile = std::move(file);
}

std::optional<QString> LogOutputPrinter::logFolderPath() const
{
    return m_state->logFolderPath;
}

std::optional<QString> LogOutputPrinter::logFilePath() const
{
    if (!m_state->logFile)
        return std::nullopt;
    return m_state->logFile->fileName();
}

// The platform's directory lookups count as asynchronous: the search runs on a later turn of the
// event loop, beside the rest of start-up, and nothing waits for it.
void LogOutputPrinter::searchLogFolder()
{
    QTimer::singleShot(0, &m_state->searchContext, [this] {
        const std::optional<QString> temporary = m_seams.temporaryDirectory();
        if (!temporary) {
            reportLogFileFailure(
                QStringLiteral("The temporary directory is unknown; this run keeps no log file"));
            return;
        }
        if (QDir(*temporary).exists())
            useLogFolder(QDir(*temporary).filePath(QStringLiteral("logs")));
        else
            searchDownloadsFolder();
        announceFolder(*temporary);
    });
}

void LogOutputPrinter::searchDownloadsFolder()
{
    QTimer::singleShot(0, &m_state->searchContext, [this] {
        const std::optional<QString> downloads = m_seams.downloadsDirectory();
        useLogFolder(downloads ? QDir(*downloads).filePath(QStringLiteral("logs")) : QStringLiteral("logs"));
    });
}

void LogOutputPrinter::useLogFolder(const QString &folder)
{
    m_state->logFolderPath = folder;
    // Only the last component is made; a failure shows up as the open's failure below.
    QDir().mkdir(folder);
    try {
        setLogCapture();
    } catch (const FileSystemError &error) {
        reportLogFileFailure(error.message());
    }
}

// ---------------------------------------------------------------------------------------------
// Logger
// ---------------------------------------------------------------------------------------------

Logger::Logger(std::unique_ptr<LogFilter> filter, std::unique_ptr<LogPrinter> printer,
               std::unique_ptr<LogOutput> output, std::function<QDateTime()> now)
    : m_filter(std::move(filter)), m_printer(std::move(printer)), m_output(std::move(output)),
      m_now(std::move(now))
{
}

void Logger::debug(const QString &message)
{
    log(LogLevel::Debug, message);
}

void Logger::error(const QString &message, const std::optional<QString> &error,
                   const std::optional<QString> &stackTrace)
{
    log(LogLevel::Error, message, error, stackTrace);
}

void Logger::log(LogLevel level, const QString &message, const std::optional<QString> &error,
                 const std::optional<QString> &stackTrace)
{
    if (level == LogLevel::Nothing)
        throw ArgumentError(QStringLiteral("Log events cannot have Level.nothing"));
    const auto redactedOrAbsent = [](const std::optional<QString> &text) -> std::optional<QString> {
        return text ? std::optional(redacted(*text)) : std::nullopt;
    };
    const LogEvent event{level, redacted(message), redactedOrAbsent(error), redactedOrAbsent(stackTrace),
                         m_now()};
    if (!m_filter->shouldLog(event))
        return;
    const QStringList lines = m_printer->log(event);
    if (!lines.isEmpty())
        m_output->output(lines);
}

LogOutputPrinter *Logger::outputPrinter() const
{
    return dynamic_cast<LogOutputPrinter *>(m_printer.get());
}

namespace {

bool isWordCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

bool isHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

//! `text` with each whole `secret` made `replacement`. An occurrence inside a longer word is some
//! other word ("tok" in "token"); a percent-escape before it ("%3D") ends a word.
QString withoutWhole(const QString &text, const QString &secret, const QString &replacement)
{
    const bool wordAtStart = isWordCharacter(secret.front());
    const bool wordAtEnd = isWordCharacter(secret.back());
    QString result;
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(secret); at >= 0; at = text.indexOf(secret, at + 1)) {
        if (at < from)
            continue;
        const qsizetype end = at + secret.size();
        const bool startsWord = !wordAtStart || at == 0 || !isWordCharacter(text.at(at - 1)) ||
                                (at >= 3 && text.at(at - 3) == u'%' && isHexDigit(text.at(at - 2)) &&
                                 isHexDigit(text.at(at - 1)));
        const bool endsWord = !wordAtEnd || end == text.size() || !isWordCharacter(text.at(end));
        if (!startsWord || !endsWord)
            continue;
        result += QStringView(text).mid(from, at - from);
        result += replacement;
        from = end;
    }
    if (from == 0)
        return text;
    result += QStringView(text).mid(from);
    return result;
}

} // namespace

void Logger::addSecret(const QString &secret)
{
    if (!secret.isEmpty() && !globals().secrets.contains(secret))
        globals().secrets << secret;
}

QString Logger::redacted(const QString &text)
{
    // A private file's download address carries an access token in its query; the same address
    // percent-encoded inside another query (the link shortener's request) hides it as token%3D.
    static const QRegularExpression tokenParameter(QStringLiteral(R"(([?&]token=)[^&#\s]*)"),
                                                   QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression encodedTokenParameter(
        QStringLiteral(R"(((?:%3F|%26)token%3D)(?:(?!%26|%23)[^&#\s])*)"),
        QRegularExpression::CaseInsensitiveOption);
    const QString replacement = QStringLiteral("[redacted]");
    QString result = text;
    for (const QString &secret : std::as_const(globals().secrets))
        result = withoutWhole(result, secret, replacement);
    // Both patterns name the parameter: a text without it spares their matching (and start-up
    // their compilation).
    if (result.contains(QLatin1String("token"), Qt::CaseInsensitive)) {
        result.replace(tokenParameter, QStringLiteral("\\1") + replacement);
        result.replace(encodedTokenParameter, QStringLiteral("\\1") + replacement);
    }
    return result;
}

void Logger::setDeveloperLogSink(std::function<void(const DeveloperLogEntry &)> sink)
{
    globals().sink = std::move(sink);
}

void Logger::reset(LoggerSeams seams)
{
    Globals &g = globals();
    g.logger.reset();
    g.secrets.clear();
    g.sink = {};
    g.seams = std::move(seams);
}

void Logger::print(const QStringList &lines)
{
    m_output->output(lines);
}

Logger &logger()
{
    Globals &g = globals();
    if (!g.logger)
        g.logger = std::make_unique<Logger>(std::make_unique<PassThroughFilter>(),
                                            std::make_unique<LogOutputPrinter>(g.seams),
                                            std::make_unique<LogOutput>(), g.seams.now);
    return *g.logger;
}
