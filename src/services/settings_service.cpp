// SPDX-License-Identifier: MIT
#include "services/settings_service.h"

#include "errors/errors.h"
#include "services/logger.h"

SettingsService::SettingsService() = default;

SettingsService::SettingsService(SettingsFile file) : m_file(std::move(file)) {}

void SettingsService::load()
{
    SettingsFile::Contents contents;
    QString unreadable;
    try {
        contents = m_file.read();
    } catch (const VelmoError &error) {
        // The program runs on empty settings all the same; the setup page makes the file.
        unreadable = error.message();
    }
    for (const auto &[key, value] : contents.entries) {
        if (key == setting::githubToken.name)
            Logger::addSecret(value);
    }
    take(contents);
    if (!unreadable.isEmpty())
        m_problems = {unreadable};
    emit changed();
}

void SettingsService::loadFromText(const QString &text)
{
    take(SettingsFile::parse(text));
    emit changed();
}

void SettingsService::save(const DotEnv::Entries &values)
{
    m_file.write(values);
    load();
}

const Settings &SettingsService::settings() const
{
    if (!m_settings)
        throw NotInitializedError(QStringLiteral("The settings have not been loaded yet"));
    return *m_settings;
}

void SettingsService::take(const SettingsFile::Contents &contents)
{
    m_settings = Settings::fromContents(contents);
    m_problems.clear();
    for (const QString &problem : m_settings->problems())
        m_problems << m_file.path() + QStringLiteral(": ") + problem;
}
