// SPDX-License-Identifier: MIT
#include "platform/settings_file.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include "errors/errors.h"
#include "platform/owner_only_save.h"

namespace {

// Characters that read the same without quotes: no comment sign, quote, reference or space.
bool readsPlain(const QString &value)
{
    static const QRegularExpression plain(QStringLiteral(R"(^[A-Za-z0-9_./:@+,%~-]*$)"));
    return plain.match(value).hasMatch();
}

// The value as the line writes it: plain where it can be, else in single quotes, which keep
// everything but a quote of their own kind.
QString written(const QString &key, const QString &value)
{
    if (value.contains(u'\n') || value.contains(u'\r'))
        throw ArgumentError(QStringLiteral("%1 cannot hold a line break").arg(key));
    if (readsPlain(value))
        return value;
    if (!value.contains(u'\'') && !value.endsWith(u'\\'))
        return u'\'' + value + u'\'';
    throw ArgumentError(QStringLiteral("%1 holds characters the settings file cannot keep").arg(key));
}

// `line` (without its line end) defining `key` anew: its `export` and trailing comment kept.
QString replacedLine(const QString &line, const QString &key, const QString &value)
{
    static const QRegularExpression exportKeyword(QStringLiteral(R"(^\s*export\s)"));
    const QString prefix = exportKeyword.match(line).hasMatch() ? QStringLiteral("export ") : QString();
    // The comment is what the reader would cut off: a # with no quote after it on the line.
    qsizetype lastQuote = -1;
    for (qsizetype i = line.size() - 1; i >= 0; --i) {
        if (line.at(i) == u'\'' || line.at(i) == u'"') {
            lastQuote = i;
            break;
        }
    }
    const qsizetype hash = line.indexOf(u'#', lastQuote + 1);
    // Only a comment set apart by a space is the writer's note; a # run into the value (an old
    // token's `'abc#def`) goes with the value it came from.
    const bool note = hash > 0 && line.at(hash - 1).isSpace();
    const QString comment = note ? u' ' + line.mid(hash) : QString();
    return prefix + key + u'=' + written(key, value) + comment;
}

} // namespace

// Written as the platform writes paths (C:\Users\...\.env on Windows): the path is shown to the user.
SettingsFile::SettingsFile()
    : m_path(QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
                                      QStringLiteral("/.env")))
{
}

SettingsFile::SettingsFile(QString path) : m_path(std::move(path)) {}

SettingsFile::Contents SettingsFile::read() const
{
    QFile file(m_path);
    if (!QFileInfo::exists(m_path))
        throw NotFoundError(QStringLiteral("Settings file not found: %1").arg(m_path));
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(
            QStringLiteral("Cannot read the settings file %1: %2").arg(m_path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty())
        throw EmptyFileError(QStringLiteral("The settings file %1 is empty").arg(m_path));
    return parse(QString::fromUtf8(bytes));
}

void SettingsFile::write(const DotEnv::Entries &values) const
{
    QString text;
    QFile existing(m_path);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            throw FileSystemError(
                QStringLiteral("Cannot read the settings file %1: %2").arg(m_path, existing.errorString()));
        text = QString::fromUtf8(existing.readAll());
        existing.close();
    }
    const QByteArray bytes = withValues(text, values).toUtf8();

    // The temporary file is made owner-only before the token is in it; the rename keeps that.
    platform::saveOwnerOnly(m_path, bytes, QStringLiteral("settings file"));
}

SettingsFile::Contents SettingsFile::parse(const QString &text)
{
    Contents contents;
    contents.entries = DotEnv::parse(text, contents.lines);
    return contents;
}

QString SettingsFile::withValues(const QString &text, const DotEnv::Entries &values)
{
    QStringList lines = text.split(u'\n');
    // A final line end leaves an empty last piece: new lines go before it.
    const bool endsWithLineEnd = text.isEmpty() || text.endsWith(u'\n');
    if (text.isEmpty())
        lines.clear();
    else if (endsWithLineEnd)
        lines.removeLast();
    const bool crlf = !lines.isEmpty() && lines.first().endsWith(u'\r');

    QStringList seen;
    QStringList pending;
    for (const auto &[key, value] : values)
        pending << key;
    for (QString &line : lines) {
        const std::optional<QString> key = DotEnv::keyOfLine(line);
        if (!key || seen.contains(*key))
            continue;
        seen << *key;
        const auto it = std::find_if(values.cbegin(), values.cend(),
                                     [&](const auto &entry) { return entry.first == *key; });
        if (it == values.cend())
            continue;
        const bool carriageReturn = line.endsWith(u'\r');
        line = replacedLine(carriageReturn ? line.chopped(1) : line, it->first, it->second);
        if (carriageReturn)
            line += u'\r';
        pending.removeOne(*key);
    }
    for (const auto &[key, value] : values) {
        if (pending.contains(key))
            lines << key + u'=' + written(key, value) + (crlf ? QStringLiteral("\r") : QString());
    }
    QString result = lines.join(u'\n');
    if (!lines.isEmpty())
        result += u'\n';

    // The reader is the judge: what it reads back must be what was asked for.
    const DotEnv::Entries readBack = DotEnv::parse(result);
    for (const auto &asked : values) {
        const auto it = std::find_if(readBack.cbegin(), readBack.cend(),
                                     [&](const auto &entry) { return entry.first == asked.first; });
        if (it == readBack.cend() || it->second != asked.second)
            throw ArgumentError(
                QStringLiteral("%1 holds characters the settings file cannot keep").arg(asked.first));
    }
    return result;
}
