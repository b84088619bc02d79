// SPDX-License-Identifier: MIT
#include "services/settings.h"

#include <algorithm>

#include "platform/dotenv.h"
#include "platform/errors.h"

namespace {

const QUrl kGithubApiBaseUrl(QStringLiteral("https://api.github.com"));
const QUrl kShortenerBaseUrl(QStringLiteral("https://api.shrtco.de/v2/"));

} // namespace

const QStringList Settings::requiredKeys{QStringLiteral("GITHUB_TOKEN"), QStringLiteral("GITHUB_USERNAME"),
                                         QStringLiteral("GITHUB_REPO_NAME")};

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
    m_shortenerBaseUrl = parse(QStringLiteral("SHORTENER_BASE_URL"), kShortenerBaseUrl, TrailingSlash::Added);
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
