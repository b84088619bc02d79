// SPDX-License-Identifier: MIT
#pragma once

#include <any>
#include <chrono>
#include <optional>
#include <vector>

#include <QLatin1String>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include "platform/dotenv.h"
#include "platform/settings_file.h"

//! The link shorteners Velmo speaks, chosen with SHORTENER.
enum class ShortenerProtocol
{
    Classic, //!< POST shorten?url=..., 201 with result.full_short_link
    IsGd,    //!< GET create.php?format=json&url=..., shorturl or errorcode/errormessage
    TinyUrl, //!< GET api-create.php?url=..., the short link as text
    None     //!< no shortening: the download address is the link
};

//! A setting's key as the settings file writes it, with the type of the value it is read into.
//! How it is read (its parser, its default and the words of its problem) is its row in the table
//! of settings, in settings.cpp.
template <typename T> struct SettingKey final
{
    QLatin1String name;
};

//! The keys of every setting Velmo reads; code names a key only through these.
namespace setting {

inline constexpr SettingKey<QString> githubToken{QLatin1String("GITHUB_TOKEN")};
inline constexpr SettingKey<QString> githubUsername{QLatin1String("GITHUB_USERNAME")};
inline constexpr SettingKey<QString> githubRepoName{QLatin1String("GITHUB_REPO_NAME")};
//! Written in MiB, read in bytes.
inline constexpr SettingKey<qint64> githubContentsMaxBytes{QLatin1String("GITHUB_CONTENTS_MAX_MB")};
inline constexpr SettingKey<QUrl> githubApiBaseUrl{QLatin1String("GITHUB_API_BASE_URL")};
inline constexpr SettingKey<ShortenerProtocol> shortener{QLatin1String("SHORTENER")};
inline constexpr SettingKey<QUrl> shortenerBaseUrl{QLatin1String("SHORTENER_BASE_URL")};
//! How long a share stays before Velmo deletes it; nothing for never (ShareLifetime).
inline constexpr SettingKey<std::optional<std::chrono::minutes>> shareLifetime{
    QLatin1String("SHARE_LIFETIME")};
//! `on` or `off`: whether Velmo's workflow deletes expired shares while Velmo is closed.
inline constexpr SettingKey<bool> expiryWorkflow{QLatin1String("EXPIRY_WORKFLOW")};

} // namespace setting

//! The values Velmo reads from `.env`, each read once by its row of the table of settings and
//! handed to the services that use them. A value that is missing or cannot work is kept as a
//! problem and reported where it is used, so a mistake in one setting does not stop what does not
//! need it.
class Settings final
{
public:
    //! The keys every share needs, in the table's order.
    static const QStringList requiredKeys;

    //! Reads what a settings file holds.
    [[nodiscard]] static Settings fromContents(const SettingsFile::Contents &contents);
    //! Parses `.env` text: tests and tools that need settings of their own.
    [[nodiscard]] static Settings fromText(const QString &text);

    //! These settings with `values` in place of their own (added when missing): the setup page
    //! checks what was typed against the rest of the settings file.
    [[nodiscard]] Settings withValues(const DotEnv::Entries &values) const;

    //! The value of `key` as its row reads it. NotFoundError naming the key when a key every share
    //! needs is missing or empty; ArgumentError with the problem's words when the text cannot be
    //! read.
    template <typename T> [[nodiscard]] T get(SettingKey<T> key) const
    {
        return std::any_cast<T>(valueOf(key.name));
    }

    //! Throws what get() of each of `keys` throws, the first key's first: the settings an action
    //! needs, checked before it starts.
    template <typename... T> void check(SettingKey<T>... keys) const { (..., (void)valueOf(keys.name)); }

    //! The trimmed text of `key`, absent when it is missing or empty.
    [[nodiscard]] std::optional<QString> value(const QString &key) const;
    //! The required keys that are missing or empty, in the order of requiredKeys.
    [[nodiscard]] QStringList missingKeys() const;

    //! Why these settings cannot work, each reason a sentence that names the line it comes from
    //! where there is one: a value whose quote is never closed, then the required keys that are
    //! missing, then each setting that cannot be read, in the table's order. Empty when they can
    //! work. Never holds a value of GITHUB_TOKEN.
    [[nodiscard]] QStringList problems() const;

    //! The GitHub REST API root without a trailing slash: GITHUB_API_BASE_URL, or the public API.
    [[nodiscard]] QUrl githubApiBaseUrl() const { return get(setting::githubApiBaseUrl); }
    //! The link shortener's API root ending with a slash: SHORTENER_BASE_URL, or the default of the
    //! chosen protocol.
    [[nodiscard]] QUrl shortenerBaseUrl() const { return get(setting::shortenerBaseUrl); }
    //! The largest archive, in bytes, committed through GitHub's contents API; larger ones become
    //! release assets. GITHUB_CONTENTS_MAX_MB in MiB (25 when unset; 0: every archive is an asset).
    [[nodiscard]] qint64 githubContentsMaxBytes() const { return get(setting::githubContentsMaxBytes); }
    //! SHORTENER's protocol; when it is not set, classic if SHORTENER_BASE_URL is set and is.gd
    //! otherwise.
    [[nodiscard]] ShortenerProtocol shortenerProtocol() const { return get(setting::shortener); }
    //! SHARE_LIFETIME: how long a new share stays before it is deleted (15 hours when unset),
    //! nothing for never.
    [[nodiscard]] std::optional<std::chrono::minutes> shareLifetime() const
    {
        return get(setting::shareLifetime);
    }
    //! EXPIRY_WORKFLOW: whether Velmo keeps its workflow in the repository, labels each expiring
    //! release asset and lists each expiring committed file, so that expired shares go while Velmo
    //! is closed (off when unset).
    [[nodiscard]] bool expiryWorkflow() const { return get(setting::expiryWorkflow); }

    //! The values SHORTENER accepts, as a person writes them.
    static const QStringList shortenerNames;

private:
    //! One row of the table read: its value, or the reason there is none.
    struct Reading
    {
        //! Empty for a required key without text.
        std::any value;
        QString problem;
    };

    Settings(QList<std::pair<QString, QString>> entries, DotEnv::Lines lines);
    [[nodiscard]] const std::any &valueOf(QLatin1String key) const;
    //! "Line N: " for the line that defines `key`, "" when no line does.
    [[nodiscard]] QString linePrefix(const QString &key) const;

    QList<std::pair<QString, QString>> m_entries;
    DotEnv::Lines m_lines;
    //! In the table's order.
    std::vector<Reading> m_readings;
};
