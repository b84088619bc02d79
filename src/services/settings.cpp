// SPDX-License-Identifier: MIT
#include "services/settings.h"

#include "platform/dotenv.h"
#include "platform/errors.h"

namespace {

const QUrl kGithubApiBaseUrl(QStringLiteral("https://api.github.com"));
const QUrl kShortenerBaseUrl(QStringLiteral("https://api.shrtco.de/v2/"));
// Below the contents API's documented 100 MB with room for the Base64 body (a third larger) that
// other uploaders see refused from about 40 MB on; see the README.
constexpr qint64 kContentsMaxMiB = 25;
// Beyond GitHub's 2 GiB asset limit a larger threshold would only move the refusal elsewhere.
constexpr qint64 kContentsMaxMiBCeiling = 2048;

} // namespace

const QStringList Settings::requiredKeys{QStringLiteral("GITHUB_TOKEN"), QStringLiteral("GITHUB_USERNAME"),
                                         QStringLiteral("GITHUB_REPO_NAME")};

Settings Settings::fromDotEnv(const DotEnv &env)
{
    if (!env.isLoaded())
        throw NotInitializedError(QStringLiteral("The settings have not been loaded yet"));
    return Settings(QList<std::pair<QString, QString>>(env.entries().cbegin(), env.entries().cend()));
}

Settings Settings::fromText(const QString &text)
{
    const DotEnv::Entries entries = DotEnv::parse(text);
    return Settings(QList<std::pair<QString, QString>>(entries.cbegin(), entries.cend()));
}

Settings::Settings(const QList<std::pair<QString, QString>> &entries) : m_entries(entries)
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
