// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <memory>
#include <optional>

#include <QCoroTask>
#include <QString>

#include "services/settings.h"
#include "services/shortener_client.h"

//! Asks a link shortener for a short form of a download address; one implementation per protocol,
//! the one the settings name built by create().
class ShortenerService
{
public:
    virtual ~ShortenerService() = default;
    ShortenerService(const ShortenerService &) = delete;
    ShortenerService &operator=(const ShortenerService &) = delete;

    //! The protocol SHORTENER names (Settings::shortenerProtocol), with the settings' base address.
    //! ArgumentError when SHORTENER names none.
    [[nodiscard]] static std::unique_ptr<ShortenerService>
    create(const Settings &settings, ShortenerClient::Clock clock = ShortenerClient::systemClock());

    //! The short link for `downloadUrl`, or nothing when none could be had (the failure is logged);
    //! the caller then shares the download address itself. An address that carries an access
    //! token (a private file's) is never sent to a shortener: it gives nothing at once.
    [[nodiscard]] QCoro::Task<std::optional<QString>> getShortUrl(QString downloadUrl);

    //! How long one request may take from start to end before it is given up (10 s).
    virtual void setTimeLimit(std::chrono::milliseconds limit) = 0;

    //! Whether `url` has a "token" query parameter, as GitHub's download address of a private file
    //! does.
    [[nodiscard]] static bool carriesAccessToken(const QString &url);

protected:
    ShortenerService() = default;

    //! Asks the service for the short link of an address without a token.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> shorten(QString downloadUrl) = 0;
};
