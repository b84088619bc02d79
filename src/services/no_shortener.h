// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QCoroTask>
#include <QString>

#include "services/shortener_service.h"

//! No shortening (SHORTENER=none): the download address is the link, and nothing leaves the
//! program for it.
class NoShortener final : public ShortenerService
{
public:
    NoShortener() = default;

    void setTimeLimit(std::chrono::milliseconds) override {}

protected:
    //! Always nothing, without a request or a log line.
    [[nodiscard]] QCoro::Task<std::optional<QString>> shorten(QString downloadUrl) override;
};
