// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QMap>
#include <QString>

#include "stand_in_fault.h"
#include "stand_in_request.h"

//! The services the stand-in plays faults for, each switched on its own.
enum class StandInService
{
    //! GitHub's API: repositories, contents, releases.
    GitHub,
    //! GitHub's uploads origin, where release assets go.
    Uploads,
    Shortener
};

//! The fault switched on for each service, where the program's options and the control endpoint
//! put them and the server takes them from.
class StandInFaults final
{
public:
    //! "github", "uploads" or "shortener", as the control endpoint and the program's options spell them.
    [[nodiscard]] static std::optional<StandInService> serviceNamed(const QString &name);

    void set(StandInService service, const StandInFault &fault) { m_faults.insert(service, fault); }
    void clear(StandInService service) { m_faults.remove(service); }
    void clearAll() { m_faults.clear(); }

    //! The fault switched on for `service`, whichever requests it applies to; null when none is.
    [[nodiscard]] const StandInFault *active(StandInService service) const;
    //! The fault of `service` when it applies to `request`, counting one use of it.
    [[nodiscard]] std::optional<StandInFault> take(StandInService service, const StandInRequest &request);

private:
    QMap<StandInService, StandInFault> m_faults;
};
