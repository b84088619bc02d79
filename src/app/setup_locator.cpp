// SPDX-License-Identifier: MIT
#include "app/setup_locator.h"

#include <QElapsedTimer>

#include "app/native_file_dialog.h"
#include "services/expiry_service.h"
#include "services/file_service.h"
#include "services/github_service.h"
#include "services/history_service.h"
#include "services/locator.h"
#include "services/logger.h"
#include "services/preferences_service.h"
#include "services/random_service.h"
#include "services/settings_service.h"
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

} // namespace

void setupLocator(std::unique_ptr<SettingsService> settings)
{
    QElapsedTimer stopwatch;
    stopwatch.start();

    registerService<GithubService>("GithubService", [] {
        return std::make_unique<GithubService>(locator().get<SettingsService>().settings());
    });
    registerService<ShortenerService>("ShortenerService", [] {
        return ShortenerService::create(locator().get<SettingsService>().settings());
    });
    registerService<RandomService>("RandomService");
    registerService<ZipService>("ZipService");
    registerService<FileService>(
        "FileService", [] { return std::make_unique<FileService>(std::make_unique<NativeFileDialog>()); });
    registerService<ToastService>("ToastService");
    registerService<PreferencesService>("PreferencesService");
    registerService<HistoryService>("HistoryService");
    registerService<ExpiryService>("ExpiryService");

    QObject::connect(settings.get(), &SettingsService::changed, settings.get(), [] {
        // The shortener first: the GitHub service made next asks for the new one.
        locator().renew<ShortenerService>();
        locator().renew<GithubService>();
        // A deletion refused for the old token may go through with the new one.
        if (locator().isConstructed<ExpiryService>())
            locator().get<ExpiryService>().retryNow();
    });
    locator().registerInstance<SettingsService>(std::move(settings), QStringLiteral("SettingsService"));

    // The logger's first use creates it; its creation belongs to the time reported.
    Logger &log = logger();
    const std::chrono::microseconds elapsed(stopwatch.nsecsElapsed() / 1000);
    log.debug(QStringLiteral("Locator setup in ") + formatElapsed(elapsed));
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
