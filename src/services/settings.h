// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QString>
#include <QStringList>
#include <QUrl>

#include "platform/dotenv.h"

//! The link shorteners Velmo speaks, chosen with SHORTENER.
enum class ShortenerProtocol
{
    Classic, //!< POST shorten?url=..., 201 with result.full_short_link
    IsGd,    //!< GET create.php?format=json&url=..., shorturl or errorcode/errormessage
    TinyUrl, //!< GET api-create.php?url=..., the short link as text
    None     //!< no shortening: the download address is the link
};

//! The values Velmo reads from `.env`, parsed once and handed to the services that use them. A
//! value that is missing or cannot work is kept as a problem and reported where it is used, so a
//! mistake in one setting does not stop what does not need it.
class Settings final
{
public:
    //! The keys every share needs.
    static const QStringList requiredKeys;

    //! Reads the loaded entries of `env`. NotInitializedError when the settings are not loaded.
    [[nodiscard]] static Settings fromDotEnv(const DotEnv &env);
    //! Parses `.env` text: tests and tools that need settings of their own.
    [[nodiscard]] static Settings fromText(const QString &text);

    //! These settings with `values` in place of their own (added when missing): the setup page
    //! checks what was typed against the rest of the settings file.
    [[nodiscard]] Settings withValues(const DotEnv::Entries &values) const;

    //! The trimmed value of `key`, absent when it is missing or empty.
    [[nodiscard]] std::optional<QString> value(const QString &key) const;
    //! The trimmed value of `key`; NotFoundError naming the key when it is missing or empty.
    [[nodiscard]] QString required(const QString &key) const;
    //! The required keys that are missing or empty, in the order of requiredKeys.
    [[nodiscard]] QStringList missingKeys() const;

    //! Why these settings cannot work, each reason a sentence that names the line it comes from
    //! where there is one: a value whose quote is never closed, the required keys that are missing,
    //! a base address that is not a web address, a link shortener Velmo does not know, a
    //! contents limit that is not a number of MiB. Empty when they can
    //! work. Never holds a value of GITHUB_TOKEN.
    [[nodiscard]] QStringList problems() const;

    //! The GitHub REST API root without a trailing slash: GITHUB_API_BASE_URL, or the public API.
    //! ArgumentError naming the key when the setting is not a web address.
    [[nodiscard]] QUrl githubApiBaseUrl() const;
    //! The link shortener's API root ending with a slash: SHORTENER_BASE_URL, or the default of the
    //! chosen protocol. ArgumentError naming the key when the setting is not a web address.
    [[nodiscard]] QUrl shortenerBaseUrl() const;
    //! The largest archive, in bytes, committed through GitHub's contents API; larger ones become
    //! release assets. GITHUB_CONTENTS_MAX_MB in MiB (25 when unset; 0: every archive is an
    //! asset). ArgumentError naming the key when the setting is not a whole number of MiB.
    [[nodiscard]] qint64 githubContentsMaxBytes() const;

    //! The values SHORTENER accepts, as a person writes them.
    static const QStringList shortenerNames;
    //! SHORTENER's protocol; when it is not set, classic if SHORTENER_BASE_URL is set and is.gd
    //! otherwise. ArgumentError naming the key and the accepted values for any other value.
    [[nodiscard]] ShortenerProtocol shortenerProtocol() const;

private:
    //! A base address or the reason it cannot be used.
    struct BaseAddress
    {
        QUrl url;
        QString problem;
    };

    Settings(const QList<std::pair<QString, QString>> &entries, DotEnv::Lines lines);
    [[nodiscard]] static const QUrl &usable(const BaseAddress &address);
    //! "Line N: " for the line that defines `key`, "" when no line does.
    [[nodiscard]] QString linePrefix(const QString &key) const;

    QList<std::pair<QString, QString>> m_entries;
    DotEnv::Lines m_lines;
    BaseAddress m_githubApiBaseUrl;
    BaseAddress m_shortenerBaseUrl;
    ShortenerProtocol m_shortenerProtocol = ShortenerProtocol::IsGd;
    QString m_shortenerProblem;
    qint64 m_githubContentsMaxBytes = 0;
    QString m_githubContentsMaxProblem;
};

//! How a base address ends: GitHub's API root has no trailing slash (paths start with one); the
//! shortener's ends with one (paths are appended directly).
enum class TrailingSlash
{
    Removed,
    Added
};

//! `value` as a base address: an http or https address with a host, its path's trailing slashes
//! removed or one added. `defaultUrl` when `value` is empty. ArgumentError naming `key` otherwise.
[[nodiscard]] QUrl parseBaseAddress(const QString &key, const QString &value, const QUrl &defaultUrl,
                                    TrailingSlash slash);
