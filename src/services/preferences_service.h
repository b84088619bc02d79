// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include <QCoroTask>

class QSettings;

//! Holds the handle of the preference store; nothing is read or written through it yet.
class PreferencesService final
{
public:
    PreferencesService();
    ~PreferencesService();
    PreferencesService(const PreferencesService &) = delete;
    PreferencesService &operator=(const PreferencesService &) = delete;

    //! Obtains the store's handle, which loads its saved values, on a later turn of the event loop.
    //! A second completed init fails with AlreadyInitializedError and keeps the first handle. An
    //! init still waiting when the service goes ends there, touching nothing.
    QCoro::Task<void> init();

    //! The store's handle; null until init has completed.
    [[nodiscard]] QSettings *preferences() const { return _preferences.get(); }

private:
    std::unique_ptr<QSettings> _preferences;
    //! Expires with the service: an init resumed after it went sees so.
    std::shared_ptr<const bool> _alive = std::make_shared<const bool>(true);
};
