// SPDX-License-Identifier: MIT
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include "stand_in_server.h"

namespace testing {

//! The user's configuration folder for Velmo, inside the test's sandbox.
inline QString velmoConfigFolder()
{
    return QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath(QStringLiteral("Velmo"));
}

//! Writes the settings file a person would keep in the configuration folder, pointing GitHub and
//! the shortener at `server`, after the lines of `moreSettings`; false when it could not be written.
[[nodiscard]] inline bool writeStandInSettings(const StandInServer &server, const QString &token,
                                               const QString &owner, const QString &repo,
                                               const QString &moreSettings = QString())
{
    if (!QDir().mkpath(velmoConfigFolder()))
        return false;
    QFile settings(QDir(velmoConfigFolder()).filePath(QStringLiteral(".env")));
    if (!settings.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const QByteArray text =
        (moreSettings + QStringLiteral("\nGITHUB_TOKEN=%1\nGITHUB_USERNAME=%2\nGITHUB_REPO_NAME=%3\n"
                                       "GITHUB_API_BASE_URL=%4\nSHORTENER_BASE_URL=%5\n")
                            .arg(token, owner, repo, server.githubApiBaseUrl().toString(),
                                 server.shortenerBaseUrl().toString()))
            .toUtf8();
    return settings.write(text) == text.size();
}

} // namespace testing
