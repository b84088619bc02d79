// SPDX-License-Identifier: MIT
#include "services/settings.h"

#include <algorithm>
#include <iterator>

#include "errors/errors.h"
#include "platform/dotenv.h"

namespace {

const QUrl kGithubApiBaseUrl(QStringLiteral("https://api.github.com"));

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

const ShortenerChoice &choiceOf(ShortenerProtocol protocol)
{
    for (const ShortenerChoice &choice : kShortenerChoices) {
        if (choice.protocol == protocol)
            return choice;
    }
    Q_UNREACHABLE();
}
// Below the contents API's documented 100 MB with room for the Base64 body (a third larger) that
// other uploaders see refused from about 40 MB on; see the README.
constexpr qint64 kContentsMaxMiB = 25;
// Beyond GitHub's 2 GiB asset limit a larger threshold would only move the refusal elsewhere.
constexpr qint64 kContentsMaxMiBCeiling = 2048;

} // namespace

const QStringList Settings::requiredKeys{QStringLiteral("GITHUB_TOKEN"), QStringLiteral("GITHUB_USERNAME"),
                                         QStringLiteral("GITHUB_REPO_NAME")};

const QStringList Settings::shortenerNames = [] {
    QStringList names;
    for (const ShortenerChoice &choice : kShortenerChoices)
        names << choice.name;
    return names;
}();

Settings Settings::fromDotEnv(const DotEnv &env)
{
    if (!env.isLoaded())
        throw NotInitializedError(QStringLiteral("The settings have not been loaded yet"));
    return Settings(QList<std::pair<QString, QString>>(env.entries().cbegin(), env.entries().cend()),
                    env.lines());
}

Settings Settings::fromText(const QString &text)
{
    DotEnv::Lines lines;
    const DotEnv::Entries entries = DotEnv::parse(text, lines);
    return Settings(QList<std::pair<QString, QString>>(entries.cbegin(), entries.cend()), std::move(lines));
}

Settings Settings::withValues(const DotEnv::Entries &values) const
{
    QList<std::pair<QString, QString>> entries = m_entries;
    for (const auto &[key, value] : values) {
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [&key = key](const auto &entry) { return entry.first == key; });
        if (it == entries.end())
            entries.append({key, value});
        else
            it->second = value;
    }
    return Settings(entries, m_lines);
}

Settings::Settings(const QList<std::pair<QString, QString>> &entries, DotEnv::Lines lines)
    : m_entries(entries), m_lines(std::move(lines))
{
    const auto parse = [this](const QString &key, const QUrl &defaultUrl, TrailingSlash slash) {
        BaseAddress address;
        try {
            address.url = parseBaseAddress(key, value(key).value_or(QString()), defaultUrl, slash);
        } catch (const ArgumentError &error) {
            address.problem = error.message();
        }
        return address;
    };
    m_githubApiBaseUrl =
        parse(QStringLiteral("GITHUB_API_BASE_URL"), kGithubApiBaseUrl, TrailingSlash::Removed);

    const QString baseKey = QStringLiteral("SHORTENER_BASE_URL");
    if (const std::optional<QString> name = value(QStringLiteral("SHORTENER"))) {
        const auto *choice = std::find_if(
            std::cbegin(kShortenerChoices), std::cend(kShortenerChoices),
            [&](const ShortenerChoice &c) { return name->compare(c.name, Qt::CaseInsensitive) == 0; });
        if (choice == std::cend(kShortenerChoices)) {
            m_shortenerProblem =
                QStringLiteral("SHORTENER in the settings is \"%1\", which is not a link shortener Velmo "
                               "knows; use one of %2 or %3")
                    .arg(*name, shortenerNames.mid(0, shortenerNames.size() - 1).join(QStringLiteral(", ")),
                         shortenerNames.last());
        } else {
            m_shortenerProtocol = choice->protocol;
        }
    } else {
        // Settings written for the classic service name only its address; they keep working.
        m_shortenerProtocol = value(baseKey) ? ShortenerProtocol::Classic : ShortenerProtocol::IsGd;
    }
    m_shortenerBaseUrl =
        parse(baseKey, QUrl(QString(choiceOf(m_shortenerProtocol).defaultBaseUrl)), TrailingSlash::Added);

    const QString key = QStringLiteral("GITHUB_CONTENTS_MAX_MB");
    const std::optional<QString> text = value(key);
    bool isNumber = true;
    const qint64 mebibytes = text ? text->toLongLong(&isNumber) : kContentsMaxMiB;
    if (!isNumber || mebibytes < 0 || mebibytes > kContentsMaxMiBCeiling) {
        m_githubContentsMaxProblem =
            QStringLiteral("%1 in the settings is not a whole number of MB from 0 to %2: %3")
                .arg(key)
                .arg(kContentsMaxMiBCeiling)
                .arg(*text);
    }
    m_githubContentsMaxBytes = mebibytes * 1024 * 1024;
}

std::optional<QString> Settings::value(const QString &key) const
{
    for (const auto &[name, text] : m_entries) {
        if (name == key) {
            const QString trimmed = text.trimmed();
            return trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
        }
    }
    return std::nullopt;
}

QString Settings::required(const QString &key) const
{
    if (const std::optional<QString> text = value(key))
        return *text;
    throw NotFoundError(
        QStringLiteral("The setting %1 is missing or empty in the settings file (.env)").arg(key));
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
    const std::pair<QString, const BaseAddress *> addresses[] = {
        {QStringLiteral("GITHUB_API_BASE_URL"), &m_githubApiBaseUrl},
        {QStringLiteral("SHORTENER_BASE_URL"), &m_shortenerBaseUrl},
    };
    for (const auto &[key, address] : addresses) {
        if (!address->problem.isEmpty())
            reasons << linePrefix(key) + address->problem + u'.';
    }
    if (!m_shortenerProblem.isEmpty())
        reasons << linePrefix(QStringLiteral("SHORTENER")) + m_shortenerProblem + u'.';
    if (!m_githubContentsMaxProblem.isEmpty())
        reasons << linePrefix(QStringLiteral("GITHUB_CONTENTS_MAX_MB")) + m_githubContentsMaxProblem + u'.';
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

const QUrl &Settings::usable(const BaseAddress &address)
{
    if (!address.problem.isEmpty())
        throw ArgumentError(address.problem);
    return address.url;
}

QUrl Settings::githubApiBaseUrl() const
{
    return usable(m_githubApiBaseUrl);
}

QUrl Settings::shortenerBaseUrl() const
{
    return usable(m_shortenerBaseUrl);
}

ShortenerProtocol Settings::shortenerProtocol() const
{
    if (!m_shortenerProblem.isEmpty())
        throw ArgumentError(m_shortenerProblem);
    return m_shortenerProtocol;
}

qint64 Settings::githubContentsMaxBytes() const
{
    if (!m_githubContentsMaxProblem.isEmpty())
        throw ArgumentError(m_githubContentsMaxProblem);
    return m_githubContentsMaxBytes;
}

QUrl parseBaseAddress(const QString &key, const QString &value, const QUrl &defaultUrl, TrailingSlash slash)
{
    const QString text = value.trimmed();
    if (text.isEmpty())
        return defaultUrl;
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https") || url.host().isEmpty())
        throw ArgumentError(QStringLiteral("%1 in the settings is not a web address: %2").arg(key, text));
    QString path = url.path();
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(slash == TrailingSlash::Added ? path + u'/' : path);
    return url;
}
