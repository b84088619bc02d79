// SPDX-License-Identifier: MIT
#pragma once

#include "stand_in_answer.h"
#include "stand_in_request.h"

class QUrlQuery;
class StandInFaults;
class StandInRequestLog;

//! The stand-in's own endpoints under /_stand_in/, through which the demo and the benchmarks switch
//! faults on and off and read what arrived: it works on the fault switches and the request log, and
//! knows nothing of the server that hands it its requests.
class StandInControl final
{
    Q_DISABLE_COPY_MOVE(StandInControl)

public:
    StandInControl(StandInFaults &faults, StandInRequestLog &log) : m_faults(faults), m_log(log) {}

    [[nodiscard]] static bool isControlRequest(const StandInRequest &request);
    [[nodiscard]] StandInAnswer answer(const StandInRequest &request);

private:
    [[nodiscard]] StandInAnswer answerFault(const StandInRequest &request, const QUrlQuery &query);
    [[nodiscard]] StandInAnswer answerRequests(const StandInRequest &request);

    StandInFaults &m_faults;
    StandInRequestLog &m_log;
};
