// SPDX-License-Identifier: MIT
#include "services/preferences_service.h"

#include <QCoroTimer>
#include <QSettings>
#include <QStandardPaths>

#include "errors/errors.h"

using namespace std::chrono_literals;

namespace {

// The preferences sit beside the settings file, in the user's configuration folder for "Velmo".
QCoro::Task<std::unique_ptr<QSettings>> obtainPreferenceStore()
{
    co_await QCoro::sleepFor(0ms);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    co_return std::make_unique<QSettings>(folder + QStringLiteral("/preferences.ini"), QSettings::IniFormat);
}

} // namespace

PreferencesService::PreferencesService() = default;

PreferencesService::~PreferencesService() = default;

QCoro::Task<void> PreferencesService::init()
{
    const std::weak_ptr<const bool> alive = _alive;
    std::unique_ptr<QSettings> store = co_await obtainPreferenceStore();
    if (alive.expired())
        co_return;
    if (_preferences)
        throw AlreadyInitializedError(QStringLiteral("The preferences are already initialised"));
    _preferences = std::move(store);
}
