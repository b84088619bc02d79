// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QString>
#include <QStringList>
#include <QUrl>

class DotEnv;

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

    //! The trimmed value of `key`, absent when it is missing or empty.
    [[nodiscard]] std::optional<QString> value(const QString &key) const;
    //! The trimmed value of `key`; NotFoundError naming the key when it is missing or empty.
    [[nodiscard]] QString required(const QString &key) const;
    //! The required keys that are missing or empty, in the order of requiredKeys.
    [[nodiscard]] QStringList missingKeys() const;

    //! The GitHub REST API root without a trailing slash: GITHUB_API_BASE_URL, or the public API.
    //! ArgumentError naming the key when the setting is not a web address.
    [[nodiscard]] QUrl githubApiBaseUrl() const;
    //! The link shortener's API root ending with a slash: SHORTENER_BASE_URL, or the public
    //! service. ArgumentError naming the key when the setting is not a web address.
    [[nodiscard]] QUrl shortenerBaseUrl() const;
    //! The largest archive, in bytes, committed through GitHub's contents API; larger ones become
    //! release assets. GITHUB_CONTENTS_MAX_MB in MiB (25 when unset; 0: every archive is an
    //! asset). ArgumentError naming the key when the setting is not a whole number of MiB.
    [[nodiscard]] qint64 githubContentsMaxBytes() const;

private:
    //! A base address or the reason it cannot be used.
    struct BaseAddress
    {
        QUrl url;
        QString problem;
    };

    explicit Settings(const QList<std::pair<QString, QString>> &entries);
    [[nodiscard]] static const QUrl &usable(const BaseAddress &address);

    QList<std::pair<QString, QString>> m_entries;
    BaseAddress m_githubApiBaseUrl;
    BaseAddress m_shortenerBaseUrl;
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
