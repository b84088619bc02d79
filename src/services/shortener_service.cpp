// SPDX-License-Identifier: MIT
#include "services/shortener_service.h"

ShortenerService::ShortenerService() = default;
