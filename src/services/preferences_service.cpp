// SPDX-License-Identifier: MIT
#include "services/preferences_service.h"

PreferencesService::PreferencesService() = default;
