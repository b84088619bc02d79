// SPDX-License-Identifier: MIT
#include "ui/common/navigation.h"

#include "ui/common/engine_scoped.h"

Navigation::Navigation(QObject *parent) : QObject(parent) {}

Navigation *Navigation::create(QQmlEngine *engine, QJSEngine *scriptEngine)
{
    Q_UNUSED(scriptEngine)
    return engineScoped<Navigation>(engine);
}

void Navigation::open(Page page)
{
    if (m_page == page)
        return;
    m_page = page;
    emit pageChanged();
}

void Navigation::setSettingsProblems(const QStringList &problems)
{
    if (m_settingsProblems != problems) {
        m_settingsProblems = problems;
        emit settingsProblemsChanged();
    }
    if (!problems.isEmpty())
        open(Page::Setup);
}
