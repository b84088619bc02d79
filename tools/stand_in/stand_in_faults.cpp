// SPDX-License-Identifier: MIT
#include "stand_in_faults.h"

std::optional<StandInService> StandInFaults::serviceNamed(const QString &name)
{
    if (name == u"github")
        return StandInService::GitHub;
    if (name == u"uploads")
        return StandInService::Uploads;
    if (name == u"shortener")
        return StandInService::Shortener;
    return std::nullopt;
}

const StandInFault *StandInFaults::active(StandInService service) const
{
    const auto it = m_faults.constFind(service);
    return it == m_faults.constEnd() ? nullptr : &*it;
}

std::optional<StandInFault> StandInFaults::take(StandInService service, const StandInRequest &request)
{
    const auto it = m_faults.find(service);
    if (it == m_faults.end() || !it->appliesTo(request))
        return std::nullopt;
    StandInFault fault = *it;
    if (it->times && --*it->times <= 0)
        m_faults.erase(it);
    return fault;
}
