// SPDX-License-Identifier: MIT
#include "stand_in_control.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

#include "stand_in_faults.h"
#include "stand_in_request_log.h"

namespace {

const QByteArray kControlPath = "/_stand_in/";

StandInAnswer done()
{
    return StandInAnswer::json(200, QJsonObject{{"ok", true}});
}

StandInAnswer refused(int status, const QString &why)
{
    return StandInAnswer::json(status, QJsonObject{{"ok", false}, {"error", why}});
}

} // namespace

bool StandInControl::isControlRequest(const StandInRequest &request)
{
    return request.path.startsWith(kControlPath);
}

StandInAnswer StandInControl::answer(const StandInRequest &request)
{
    const QByteArray what = request.path.mid(kControlPath.size());
    if (what == "fault")
        return answerFault(request, QUrlQuery(QString::fromUtf8(request.query)));
    if (what == "requests")
        return answerRequests(request);
    return refused(404, QStringLiteral("unknown control"));
}

StandInAnswer StandInControl::answerFault(const StandInRequest &request, const QUrlQuery &query)
{
    const auto service = StandInFaults::serviceNamed(query.queryItemValue(QStringLiteral("service")));
    if (request.method == "DELETE") {
        if (service)
            m_faults.clear(*service);
        else
            m_faults.clearAll();
        return done();
    }
    if (request.method != "POST" || !service)
        return refused(400, QStringLiteral("POST with service=github, service=uploads or service=shortener"));
    QString problem;
    const auto fault = StandInFault::fromQuery(query, &problem);
    if (!fault)
        return refused(400, problem);
    m_faults.set(*service, *fault);
    return done();
}

StandInAnswer StandInControl::answerRequests(const StandInRequest &request)
{
    if (request.method == "DELETE") {
        m_log.clear();
        return done();
    }
    QJsonArray list;
    for (const StandInRequest &seen : m_log.requests()) {
        QJsonObject headers;
        for (const auto &[name, value] : seen.headers)
            headers.insert(QString::fromLatin1(name), QString::fromLatin1(value));
        list.append(QJsonObject{{"method", QString::fromLatin1(seen.method)},
                                {"path", QString::fromLatin1(seen.path)},
                                {"query", QString::fromLatin1(seen.query)},
                                {"headers", headers},
                                {"bodySize", seen.bodySize}});
    }
    return StandInAnswer::json(200, list);
}
