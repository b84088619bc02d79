// SPDX-License-Identifier: MIT
#include "services/settings.h"

#include <algorithm>
#include <functional>
#include <iterator>

#include "errors/errors.h"
#include "services/github_names.h"
#include "services/share_lifetime.h"

namespace {

using Entries = QList<std::pair<QString, QString>>;

std::optional<QString> textOf(const Entries &entries, const QString &key)
{
    for (const auto &[name, text] : entries) {
        if (name == key) {
            const QString trimmed = text.trimmed();
            return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
        }
    }
    return std::nullopt;
}

// ---- Web addresses ----

//! How a base address ends: GitHub's API root has no trailing slash (paths start with one); the
//! shortener's ends with one (paths are appended directly).
enum class TrailingSlash
{
    Removed,
    Added
};

//! An http or https address with a host, its path's trailing slashes removed or one added.
template <TrailingSlash slash> std::optional<QUrl> webAddress(const QString &text)
{
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty())
        return std::nullopt;
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(slash == TrailingSlash::Added ? path + u'/' : path);
    return url;
}

QString notAWebAddress(QLatin1String key, const QString &text)
{
    return QStringLiteral("%1 in the settings is not a web address: %2").arg(key, text);
}

QUrl publicGithubApi(const Entries &)
{
    return QUrl(QStringLiteral("https://api.github.com"));
}

// ---- Link shorteners ----

struct ShortenerChoice
{
    QLatin1String name;
    ShortenerProtocol protocol;
    QLatin1String defaultBaseUrl;
};

// In the order the accepted values are listed to a person.
constexpr ShortenerChoice kShortenerChoices[] = {
    {QLatin1String("classic"), ShortenerProtocol::Classic, QLatin1String("https://api.shrtco.de/v2/")},
    {QLatin1String("isgd"), ShortenerProtocol::IsGd, QLatin1String("https://is.gd/")},
    {QLatin1String("tinyurl"), ShortenerProtocol::TinyUrl, QLatin1String("https://tinyurl.com/")},
    {QLatin1String("none"), ShortenerProtocol::None, QLatin1String()},
};

std::optional<ShortenerProtocol> shortenerNamed(const QString &text)
{
    for (const ShortenerChoice &choice : kShortenerChoices) {
        if (text.compare(choice.name, Qt::CaseInsensitive) == 0)
            return choice.protocol;
    }
    return std::nullopt;
}

QString unknownShortener(QLatin1String key, const QString &text)
{
    const QStringList &names = Settings::shortenerNames;
    return QStringLiteral("%1 in the settings is \"%2\", which is not a link shortener Velmo knows; use one "
                          "of %3 or %4")
        .arg(key, text, names.mid(0, names.size() - 1).join(QStringLiteral(", ")), names.last());
}

ShortenerProtocol shortenerOfTheAddress(const Entries &entries)
{
    // Settings written for the classic service name only its address; they keep working.
    return textOf(entries, setting::shortenerBaseUrl.name) ? ShortenerProtocol::Classic
                                                           : ShortenerProtocol::IsGd;
}

QUrl shortenersOwnAddress(const Entries &entries)
{
    // The address of the shortener SHORTENER names; is.gd's when it names none Velmo knows.
    const std::optional<QString> name = textOf(entries, setting::shortener.name);
    const ShortenerProtocol protocol =
        name ? shortenerNamed(*name).value_or(ShortenerProtocol::IsGd) : ShortenerProtocol::IsGd;
    for (const ShortenerChoice &choice : kShortenerChoices) {
        if (choice.protocol == protocol)
            return QUrl(QString(choice.defaultBaseUrl));
    }
    Q_UNREACHABLE();
}

// ---- The contents API's threshold ----

// Below the contents API's documented 100 MB with room for the Base64 body (a third larger) that
// other uploaders see refused from about 40 MB on; see the README.
constexpr qint64 kContentsMaxMiB = 25;
// Beyond GitHub's 2 GiB asset limit a larger threshold would only move the refusal elsewhere.
constexpr qint64 kContentsMaxMiBCeiling = 2048;

std::optional<qint64> wholeMebibytes(const QString &text)
{
    bool isNumber = false;
    const qint64 mebibytes = text.toLongLong(&isNumber);
    if (!isNumber || mebibytes < 0 || mebibytes > kContentsMaxMiBCeiling)
        return std::nullopt;
    return mebibytes * 1024 * 1024;
}

qint64 defaultContentsMax(const Entries &)
{
    return kContentsMaxMiB * 1024 * 1024;
}

QString notWholeMebibytes(QLatin1String key, const QString &text)
{
    return QStringLiteral("%1 in the settings is not a whole number of MB from 0 to %2: %3")
        .arg(key)
        .arg(kContentsMaxMiBCeiling)
        .arg(text);
}

// ---- GitHub's names ----

// GitHub's tokens are far longer: a shorter text is a token cut short, and one that short would
// also stand for too many words in what the logger hides.
constexpr qsizetype kTokenMinLength = 8;

// Only what an HTTP header carries as it is: a line break would start another header.
bool isTokenText(const QString &text)
{
    return text.size() >= kTokenMinLength &&
           std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c > u' ' && c < u'\x7f'; });
}

// Never quotes the text: it is a secret even when it cannot work.
QString notAToken(QLatin1String key, const QString &text)
{
    if (text.size() < kTokenMinLength)
        return QStringLiteral("%1 is shorter than %2 characters, which no GitHub token is: paste the whole "
                              "token")
            .arg(key)
            .arg(kTokenMinLength);
    return QStringLiteral("%1 holds a space, a control character (a line break, a tab) or a letter "
                          "outside ASCII, which no GitHub token has: paste the token again")
        .arg(key);
}

QString notAnOwner(QLatin1String key, const QString &)
{
    return QStringLiteral("%1 is not a GitHub account name: letters, digits and single hyphens, not "
                          "first or last, at most %2 characters")
        .arg(key)
        .arg(GithubNames::ownerMaxLength);
}

QString notARepository(QLatin1String key, const QString &)
{
    return QStringLiteral("%1 is not a GitHub repository name: letters, digits, \"-\", \"_\" and \".\", "
                          "at most %2 characters, and neither \".\" nor \"..\"")
        .arg(key)
        .arg(GithubNames::repositoryMaxLength);
}

// ---- The lifetime of a share ----

std::optional<std::chrono::minutes> defaultLifetime(const Entries &)
{
    return ShareLifetime::byDefault;
}

QString notALifetime(QLatin1String key, const QString &text)
{
    return QStringLiteral("%1 in the settings is \"%2\", which is not a lifetime; use a whole number of "
                          "minutes, hours or days from 1m to 365d (30m, 15h, 7d), or never")
        .arg(key, text);
}

// ---- Deletion while Velmo is closed ----

std::optional<bool> onOrOff(const QString &text)
{
    if (text.compare(u"on", Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(u"off", Qt::CaseInsensitive) == 0)
        return false;
    return std::nullopt;
}

bool off(const Entries &)
{
    return false;
}

QString notOnOrOff(QLatin1String key, const QString &text)
{
    return QStringLiteral("%1 in the settings is \"%2\"; use on or off").arg(key, text);
}

// ---- The table ----

//! How one key is read, whatever the type of its value.
struct Row
{
    QLatin1String key;
    //! The value the key's trimmed text stands for; empty when it stands for none.
    std::function<std::any(const QString &text)> parse;
    //! The value when the key is missing or empty; none for a key every share needs.
    std::function<std::any(const Entries &entries)> fallback;
    //! Why a text stands for no value, in words that name the key.
    QString (*problem)(QLatin1String key, const QString &text) = nullptr;
};

//! A key every share needs: its text is its value when `accepts` it, `problem` otherwise, and
//! nothing stands in for it.
Row required(SettingKey<QString> key, bool (*accepts)(const QString &),
             QString (*problem)(QLatin1String, const QString &))
{
    return {key.name, [accepts](const QString &text) { return accepts(text) ? std::any(text) : std::any(); },
            nullptr, problem};
}

//! A key read by `parse`, `fallback` when it is missing or empty, `problem` when its text stands
//! for no value.
template <typename T>
Row withDefault(SettingKey<T> key, std::optional<T> (*parse)(const QString &), T (*fallback)(const Entries &),
                QString (*problem)(QLatin1String, const QString &))
{
    return {key.name,
            [parse](const QString &text) {
                const std::optional<T> value = parse(text);
                return value ? std::any(*value) : std::any();
            },
            [fallback](const Entries &entries) { return std::any(fallback(entries)); }, problem};
}

//! Every setting, in the order their problems are told.
const Row kTable[] = {
    required(setting::githubToken, isTokenText, notAToken),
    required(setting::githubUsername, GithubNames::isOwner, notAnOwner),
    required(setting::githubRepoName, GithubNames::isRepository, notARepository),
    withDefault(setting::githubApiBaseUrl, webAddress<TrailingSlash::Removed>, publicGithubApi,
                notAWebAddress),
    withDefault(setting::shortenerBaseUrl, webAddress<TrailingSlash::Added>, shortenersOwnAddress,
                notAWebAddress),
    withDefault(setting::shortener, shortenerNamed, shortenerOfTheAddress, unknownShortener),
    withDefault(setting::githubContentsMaxBytes, wholeMebibytes, defaultContentsMax, notWholeMebibytes),
    withDefault(setting::shareLifetime, ShareLifetime::parse, defaultLifetime, notALifetime),
    withDefault(setting::expiryWorkflow, onOrOff, off, notOnOrOff),
};

} // namespace

const QStringList Settings::requiredKeys = [] {
    QStringList keys;
    for (const Row &row : kTable) {
        if (!row.fallback)
            keys << row.key;
    }
    return keys;
}();

const QStringList Settings::shortenerNames = [] {
    QStringList names;
    for (const ShortenerChoice &choice : kShortenerChoices)
        names << choice.name;
    return names;
}();

Settings Settings::fromContents(const SettingsFile::Contents &contents)
{
    return Settings(Entries(contents.entries.cbegin(), contents.entries.cend()), contents.lines);
}

Settings Settings::fromText(const QString &text)
{
    return fromContents(SettingsFile::parse(text));
}

Settings Settings::withValues(const DotEnv::Entries &values) const
{
    Entries entries = m_entries;
    for (const auto &[key, value] : values) {
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [&key = key](const auto &entry) { return entry.first == key; });
        if (it == entries.end())
            entries.append({key, value});
        else
            it->second = value;
    }
    return Settings(std::move(entries), m_lines);
}

Settings::Settings(QList<std::pair<QString, QString>> entries, DotEnv::Lines lines)
    : m_entries(std::move(entries)), m_lines(std::move(lines))
{
    m_readings.reserve(std::size(kTable));
    for (const Row &row : kTable) {
        Reading reading;
        if (const std::optional<QString> text = textOf(m_entries, row.key)) {
            reading.value = row.parse(*text);
            if (!reading.value.has_value())
                reading.problem = row.problem(row.key, *text);
        } else if (row.fallback) {
            reading.value = row.fallback(m_entries);
        }
        m_readings.push_back(std::move(reading));
    }
}

const std::any &Settings::valueOf(QLatin1String key) const
{
    const auto *row = std::find_if(std::cbegin(kTable), std::cend(kTable),
                                   [key](const Row &candidate) { return candidate.key == key; });
    Q_ASSERT(row != std::cend(kTable));
    const Reading &reading = m_readings.at(std::size_t(row - std::cbegin(kTable)));
    if (!reading.problem.isEmpty())
        throw ArgumentError(reading.problem + u'.');
    if (!reading.value.has_value())
        throw NotFoundError(
            QStringLiteral("The setting %1 is missing or empty in the settings file (.env)").arg(key));
    return reading.value;
}

std::optional<QString> Settings::value(const QString &key) const
{
    return textOf(m_entries, key);
}

QStringList Settings::missingKeys() const
{
    QStringList missing;
    for (const QString &key : requiredKeys) {
        if (!value(key))
            missing << key;
    }
    return missing;
}

QStringList Settings::problems() const
{
    QStringList reasons;
    for (const DotEnv::LineProblem &problem : m_lines.problems)
        reasons << QStringLiteral("Line %1: %2.").arg(problem.line).arg(problem.message);
    const QStringList missing = missingKeys();
    if (missing.size() == 1)
        reasons << QStringLiteral("%1 is missing or empty.").arg(missing.first());
    else if (!missing.isEmpty())
        reasons << QStringLiteral("%1 and %2 are missing or empty.")
                       .arg(missing.mid(0, missing.size() - 1).join(QStringLiteral(", ")), missing.last());
    for (std::size_t i = 0; i < m_readings.size(); ++i) {
        // A line already told as wrong holds what its value was cut to: its reading says no more.
        const bool lineTold =
            std::any_of(m_lines.problems.cbegin(), m_lines.problems.cend(),
                        [&](const DotEnv::LineProblem &problem) { return problem.key == kTable[i].key; });
        if (!m_readings[i].problem.isEmpty() && !lineTold)
            reasons << linePrefix(kTable[i].key) + m_readings[i].problem + u'.';
    }
    return reasons;
}

QString Settings::linePrefix(const QString &key) const
{
    for (const auto &[name, line] : m_lines.lineOfKey) {
        if (name == key)
            return QStringLiteral("Line %1: ").arg(line);
    }
    return {};
}
