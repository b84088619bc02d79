// SPDX-License-Identifier: MIT
#include "app/setup_locator.h"

#include <QElapsedTimer>

#include "app/native_file_dialog.h"
#include "platform/dotenv.h"
#include "services/file_service.h"
#include "services/github_service.h"
#include "services/history_service.h"
#include "services/locator.h"
#include "services/logger.h"
#include "services/preferences_service.h"
#include "services/random_service.h"
#include "services/settings.h"
#include "services/shortener_service.h"
#include "services/toast_service.h"
#include "services/zip_service.h"

namespace {

template <typename T> void registerService(const char *name)
{
    locator().registerLazySingleton<T>([] { return std::make_unique<T>(); }, QString::fromLatin1(name));
}

template <typename T, typename Make> void registerService(const char *name, Make make)
{
    locator().registerLazySingleton<T>(std::move(make), QString::fromLatin1(name));
}

//! The settings, parsed from the loaded `.env` when the first service that needs them is made, and
//! only then: the registry is filled before anything may read them. Parsed again after a reload.
class SettingsOnFirstUse final
{
public:
    [[nodiscard]] const Settings &get()
    {
        if (!m_settings)
            m_settings = Settings::fromDotEnv(dotenv());
        return *m_settings;
    }

    void forget() { m_settings.reset(); }

private:
    std::optional<Settings> m_settings;
};

//! The settings of the registry set up last, for applyReloadedSettings().
std::weak_ptr<SettingsOnFirstUse> &currentSettings()
{
    static std::weak_ptr<SettingsOnFirstUse> settings;
    return settings;
}

} // namespace

void setupLocator()
{
    QElapsedTimer stopwatch;
    stopwatch.start();

    auto settings = std::make_shared<SettingsOnFirstUse>();
    currentSettings() = settings;
    registerService<GithubService>("GithubService",
                                   [settings] { return std::make_unique<GithubService>(settings->get()); });
    registerService<ShortenerService>("ShortenerService",
                                      [settings] { return ShortenerService::create(settings->get()); });
    registerService<RandomService>("RandomService");
    registerService<ZipService>("ZipService");
    registerService<FileService>(
        "FileService", [] { return std::make_unique<FileService>(std::make_unique<NativeFileDialog>()); });
    registerService<ToastService>("ToastService");
    registerService<PreferencesService>("PreferencesService");
    registerService<HistoryService>("HistoryService");

    // The logger's first use creates it; its creation belongs to the time reported.
    Logger &log = logger();
    const std::chrono::microseconds elapsed(stopwatch.nsecsElapsed() / 1000);
    log.debug(QStringLiteral("Locator setup in ") + formatElapsed(elapsed));
}

void applyReloadedSettings()
{
    if (const auto settings = currentSettings().lock())
        settings->forget();
    // The shortener first: the GitHub service made next asks for the new one.
    locator().renew<ShortenerService>();
    locator().renew<GithubService>();
}

QString formatElapsed(std::chrono::microseconds elapsed)
{
    using namespace std::chrono;
    const auto h = duration_cast<hours>(elapsed);
    const auto m = duration_cast<minutes>(elapsed - h);
    const auto s = duration_cast<seconds>(elapsed - h - m);
    const auto us = elapsed - h - m - s;
    return QString::asprintf("%lld:%02lld:%02lld.%06lld", static_cast<long long>(h.count()),
                             static_cast<long long>(m.count()), static_cast<long long>(s.count()),
                             static_cast<long long>(us.count()));
}
