// SPDX-License-Identifier: MIT
#include "services/random_service.h"

RandomService::RandomService() = default;

QString RandomService::getRandomString()
{
    return QString(15, u'A');
}
