// SPDX-License-Identifier: MIT
#pragma once

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>

#include "stand_in_server.h"

namespace testing {

//! The user's configuration folder for Velmo, found as Velmo finds it (the generic configuration
//! folder and "Velmo" in it), inside the test's sandbox: on Linux CTest points XDG_CONFIG_HOME
//! into the test's own folder; on Windows the folder is %LOCALAPPDATA%\Velmo, which must lie in a
//! Wine prefix of the test's own (tests/windows/run), never in a real user's profile.
inline QString velmoConfigFolder()
{
#ifdef Q_OS_WIN
    if (qEnvironmentVariableIsEmpty("VELMO_WINE_SANDBOX"))
        qFatal("This test writes Velmo's settings: run it through tests/windows/run, in a Wine prefix of its "
               "own");
#endif
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("Velmo"));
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
