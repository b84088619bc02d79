// SPDX-License-Identifier: MIT
#pragma once

#include "stand_in_answer.h"
#include "stand_in_request.h"

class QUrlQuery;
class StandInServer;

//! The stand-in's own endpoints under /_stand_in/, through which the demo and the benchmarks switch
//! faults on and off and read what arrived.
class StandInControl final
{
    Q_DISABLE_COPY_MOVE(StandInControl)

public:
    explicit StandInControl(StandInServer &server) : m_server(server) {}

    [[nodiscard]] static bool isControlRequest(const StandInRequest &request);
    [[nodiscard]] StandInAnswer answer(const StandInRequest &request);

private:
    [[nodiscard]] StandInAnswer answerFault(const StandInRequest &request, const QUrlQuery &query);
    [[nodiscard]] StandInAnswer answerRequests(const StandInRequest &request);

    StandInServer &m_server;
};
