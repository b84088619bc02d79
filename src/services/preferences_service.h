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
    //! A second completed init fails with AlreadyInitializedError and keeps the first handle.
    QCoro::Task<void> init();

    //! The store's handle; null until init has completed.
    [[nodiscard]] QSettings *preferences() const { return _preferences.get(); }

private:
    std::unique_ptr<QSettings> _preferences;
};
