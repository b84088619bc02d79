// SPDX-License-Identifier: MIT
#include "stand_in_request_log.h"

void StandInRequestLog::record(StandInRequest request)
{
    if (!m_recordBodies)
        request.body.clear();
    m_requests.append(std::move(request));
}
