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
    //! the caller then shares the download address itself.
    [[nodiscard]] virtual QCoro::Task<std::optional<QString>> getShortUrl(QString downloadUrl) = 0;

    //! How long one request may take from start to end before it is given up (10 s).
    virtual void setTimeLimit(std::chrono::milliseconds limit) = 0;

protected:
    ShortenerService() = default;
};
