// SPDX-License-Identifier: MIT
#include "platform/dotenv.h"

#include <algorithm>

#include <QRegularExpression>

namespace {

bool isQuote(QChar c)
{
    return c == u'\'' || c == u'"';
}

// A trailing comment is a `#` with no quote character after it on the line.
QString withoutTrailingComment(const QString &line)
{
    qsizetype lastQuote = -1;
    for (qsizetype i = line.size() - 1; i >= 0; --i) {
        if (isQuote(line.at(i))) {
            lastQuote = i;
            break;
        }
    }
    const qsizetype hash = line.indexOf(u'#', lastQuote + 1);
    return hash < 0 ? line : line.left(hash);
}

QString keyOf(const QString &beforeEquals)
{
    // Each pattern below is compiled on its first use: a file that never needs one (no `export`,
    // no quotes, no `$`) spares start-up its compilation.
    if (!beforeEquals.contains(QLatin1String("export")))
        return beforeEquals.trimmed();
    static const QRegularExpression exportKeyword(QStringLiteral(R"(^\s*export\s?)"));
    QString key = beforeEquals;
    key.remove(exportKeyword);
    return key.trimmed();
}

enum class Quoting
{
    None,
    Single,
    Double
};

struct RawValue
{
    QString text;
    Quoting quoting = Quoting::None;
};

// The shortest quoted run that ends in a character other than a backslash; whatever follows the
// closing quote is dropped. An unquoted value loses everything from its first `#`.
RawValue unquote(const QString &value)
{
    if (!value.isEmpty() && isQuote(value.front())) {
        static const QRegularExpression surroundingQuotes(QStringLiteral(R"(^(["'])(.*?[^\\])\1)"));
        const QRegularExpressionMatch match = surroundingQuotes.match(value);
        if (match.hasMatch())
            return {match.captured(2), match.captured(1) == u"'" ? Quoting::Single : Quoting::Double};
    }
    const qsizetype hash = value.indexOf(u'#');
    return {(hash < 0 ? value : value.left(hash)).trimmed(), Quoting::None};
}

QString interpolate(const QString &value, const DotEnv::Entries &earlier)
{
    if (!value.contains(u'$'))
        return value;
    static const QRegularExpression reference(
        QStringLiteral(R"((\\)?\$(?:\{([A-Za-z_][A-Za-z0-9_]*)\}|([A-Za-z_][A-Za-z0-9_]*)))"));
    QString result;
    qsizetype from = 0;
    for (auto it = reference.globalMatch(value); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        result += value.mid(from, match.capturedStart() - from);
        from = match.capturedEnd();
        if (match.capturedLength(1) > 0) {
            result += match.captured(0);
            continue;
        }
        const QString name = match.capturedLength(2) > 0 ? match.captured(2) : match.captured(3);
        for (const auto &[key, earlierValue] : earlier) {
            if (key == name) {
                result += earlierValue;
                break;
            }
        }
    }
    result += value.mid(from);
    result.replace(QStringLiteral("\\$"), QStringLiteral("$"));
    return result;
}

// A value that opens with a quote the format does not see closed: `'abc#def` loses `#def` to the
// comment rule and then reads as `'abc`. Two quotes alone (`""`) are the format's literal text.
bool opensUnclosedQuote(const QString &rawValue, const RawValue &value)
{
    if (value.quoting != Quoting::None || rawValue.isEmpty() || !isQuote(rawValue.front()))
        return false;
    return !(rawValue.size() == 2 && rawValue.back() == rawValue.front());
}

std::optional<std::pair<QString, QString>> parseLine(const QString &rawLine, const DotEnv::Entries &earlier,
                                                     bool &unclosedQuote)
{
    unclosedQuote = false;
    const std::optional<QString> key = DotEnv::keyOfLine(rawLine);
    if (!key)
        return std::nullopt;
    const QString line = withoutTrailingComment(rawLine).trimmed();
    const qsizetype equals = line.indexOf(u'=');

    const QString rawValue = line.mid(equals + 1).trimmed();
    RawValue value = unquote(rawValue);
    unclosedQuote = opensUnclosedQuote(rawValue, value);
    switch (value.quoting) {
    case Quoting::Single:
        value.text.replace(QStringLiteral("\\'"), QStringLiteral("'"));
        return std::pair{*key, value.text};
    case Quoting::Double:
        value.text.replace(QStringLiteral("\\\""), QStringLiteral("\""));
        value.text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        break;
    case Quoting::None:
        break;
    }
    return std::pair{*key, interpolate(value.text, earlier)};
}

} // namespace

std::optional<QString> DotEnv::keyOfLine(const QString &line)
{
    // A whole-line comment may quote anything, an unclosed quote included.
    if (line.trimmed().startsWith(u'#'))
        return std::nullopt;
    const QString content = withoutTrailingComment(line).trimmed();
    const qsizetype equals = content.indexOf(u'=');
    if (equals < 0)
        return std::nullopt;
    const QString key = keyOf(content.left(equals));
    if (key.isEmpty())
        return std::nullopt;
    return key;
}

DotEnv::Entries DotEnv::parse(const QString &text)
{
    Lines unused;
    return parse(text, unused);
}

DotEnv::Entries DotEnv::parse(const QString &text, Lines &lines)
{
    lines = {};
    Entries entries;
    int number = 0;
    for (const QString &line : text.split(u'\n')) {
        ++number;
        bool unclosedQuote = false;
        auto entry = parseLine(line, entries, unclosedQuote);
        if (!entry)
            continue;
        const bool known = std::any_of(entries.begin(), entries.end(),
                                       [&](const auto &existing) { return existing.first == entry->first; });
        // A later definition is ignored, whatever it holds: only what is read can mislead.
        if (known)
            continue;
        if (unclosedQuote) {
            lines.problems.push_back(
                {number, entry->first,
                 QStringLiteral("the quote that opens the value of %1 is never closed").arg(entry->first)});
        }
        lines.lineOfKey.emplace_back(entry->first, number);
        entries.push_back(std::move(*entry));
    }
    return entries;
}
