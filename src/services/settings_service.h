// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QObject>
#include <QString>
#include <QStringList>

#include "platform/dotenv.h"
#include "platform/settings_file.h"
#include "services/settings.h"

//! The registry's holder of the settings: read from the settings file once at start-up, saved from
//! the setup page, and announced as changed whenever they are replaced, so that what was made from
//! the old ones is made again from the new.
class SettingsService final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsService)

public:
    //! On the user's settings file, loading nothing yet.
    SettingsService();
    explicit SettingsService(SettingsFile file);

    //! Reads the file and makes its GitHub token a secret of the logger, then announces changed().
    //! A file that cannot be read (missing, empty) gives empty settings, its reason the one problem.
    void load();
    //! The same from text in memory, as if the file held it, its token left to whoever uses it:
    //! tests and tools.
    void loadFromText(const QString &text);
    //! Writes `values` into the file (SettingsFile::write) and loads it again. What write() throws
    //! leaves the settings as they were.
    void save(const DotEnv::Entries &values);

    [[nodiscard]] bool isLoaded() const { return m_settings.has_value(); }
    //! The settings loaded last. NotInitializedError before the first load.
    [[nodiscard]] const Settings &settings() const;
    //! Why the settings loaded last cannot work, each reason naming the file (a missing or empty
    //! file) or the file and its line; empty when they can work.
    [[nodiscard]] const QStringList &problems() const { return m_problems; }
    [[nodiscard]] const SettingsFile &file() const { return m_file; }

signals:
    //! Other settings have been loaded: whatever was made from the earlier ones is out of date.
    void changed();

private:
    void take(const SettingsFile::Contents &contents);

    SettingsFile m_file;
    std::optional<Settings> m_settings;
    QStringList m_problems;
};
