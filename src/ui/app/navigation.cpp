// SPDX-License-Identifier: MIT
#include "ui/app/navigation.h"

Navigation::Navigation(QObject *parent) : QObject(parent) {}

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
