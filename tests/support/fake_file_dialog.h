// SPDX-License-Identifier: MIT
#pragma once

#include <QCoroSignal>
#include <QList>
#include <QObject>

#include "platform/file_dialog.h"

namespace testing {

//! A scripted file dialog: answers with the queued results (a cancel when none is left), and stays
//! open while held, so a test can act while "the user is choosing".
class FakeFileDialog final : public QObject, public FileDialog
{
    Q_OBJECT

public:
    //! The next dialog gives `paths`, or is cancelled when `paths` is absent.
    void answer(std::optional<QStringList> paths) { m_answers.append(std::move(paths)); }
    void hold() { m_held = true; }
    void release()
    {
        m_held = false;
        emit released();
    }
    [[nodiscard]] int timesOpened() const { return m_opened; }

    QCoro::Task<std::optional<QStringList>> getOpenFileNames() override
    {
        ++m_opened;
        emit opened();
        if (m_held)
            co_await qCoro(this, &FakeFileDialog::released);
        co_return m_answers.isEmpty() ? std::nullopt : m_answers.takeFirst();
    }

signals:
    void opened();
    void released();

private:
    QList<std::optional<QStringList>> m_answers;
    bool m_held = false;
    int m_opened = 0;
};

} // namespace testing
