// SPDX-License-Identifier: MIT
#include "services/shortener_service.h"

#include "services/classic_shortener.h"
#include "services/is_gd_shortener.h"
#include "services/no_shortener.h"
#include "services/tiny_url_shortener.h"

std::unique_ptr<ShortenerService> ShortenerService::create(const Settings &settings,
                                                           ShortenerClient::Clock clock)
{
    switch (settings.shortenerProtocol()) {
    case ShortenerProtocol::Classic:
        return std::make_unique<ClassicShortener>(settings, std::move(clock));
    case ShortenerProtocol::IsGd:
        return std::make_unique<IsGdShortener>(settings, std::move(clock));
    case ShortenerProtocol::TinyUrl:
        return std::make_unique<TinyUrlShortener>(settings, std::move(clock));
    case ShortenerProtocol::None:
        return std::make_unique<NoShortener>();
    }
    Q_UNREACHABLE();
}
