// SPDX-License-Identifier: MIT
#include "services/shortener_service.h"

#include <algorithm>

#include <QUrl>
#include <QUrlQuery>

#include "services/classic_shortener.h"
#include "services/is_gd_shortener.h"
#include "services/logger.h"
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

QCoro::Task<std::optional<QString>> ShortenerService::getShortUrl(QString downloadUrl)
{
    // A shortener is a third party: a private file's token must not reach it, even inside a query.
    if (carriesAccessToken(downloadUrl)) {
        logger().debug(QStringLiteral("Short link skipped: the address carries an access token."));
        co_return std::nullopt;
    }
    co_return co_await shorten(std::move(downloadUrl));
}

bool ShortenerService::carriesAccessToken(const QString &url)
{
    const QList<std::pair<QString, QString>> items = QUrlQuery(QUrl(url)).queryItems();
    return std::any_of(items.cbegin(), items.cend(), [](const std::pair<QString, QString> &item) {
        return item.first.compare(QLatin1String("token"), Qt::CaseInsensitive) == 0;
    });
}
