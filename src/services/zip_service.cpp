// SPDX-License-Identifier: MIT
#include "services/zip_service.h"

#include "services/locator.h"
#include "services/random_service.h"

ZipService::ZipService() : m_randomService(locator().get<RandomService>()) {}
