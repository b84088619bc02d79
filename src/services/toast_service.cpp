// SPDX-License-Identifier: MIT
#include "services/toast_service.h"

ToastService::ToastService() = default;
