// SPDX-License-Identifier: MIT
#pragma once

#include <QList>

#include "stand_in_request.h"

//! Every request the stand-in received, oldest first, for tests and the control endpoint to read.
class StandInRequestLog final
{
public:
    [[nodiscard]] const QList<StandInRequest> &requests() const { return m_requests; }
    //! Keeps `request`, without its body unless bodies are recorded.
    void record(StandInRequest request);
    void clear() { m_requests.clear(); }
    //! Request bodies are kept by default; a long benchmark turns this off.
    void setRecordBodies(bool record) { m_recordBodies = record; }

private:
    QList<StandInRequest> m_requests;
    bool m_recordBodies = true;
};
