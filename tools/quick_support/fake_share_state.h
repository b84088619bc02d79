// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QUrl>

#include "providers/file_notifier.h"
#include "services/share_flow.h"
#include "services/share_state.h"

namespace quick_support {

//! A share flow whose state the test sets by hand and which records the runs the screen asks for
//! instead of starting them, with the notifier the screen is to watch on it.
class FakeShareState final : public ShareFlow
{
public:
    // The stages setPhase can put the object in. They are not stored: a phase exists only as the
    // combination of loading, zipping, file name and link that it sets.
    enum class Phase
    {
        Idle,
        Processing,
        Uploading,
        Done,
    };

    FakeShareState() = default;
    FakeShareState(const FakeShareState &) = delete;
    FakeShareState &operator=(const FakeShareState &) = delete;

    [[nodiscard]] ShareState &state() override { return m_state; }
    //! The notifier to hand the screen in place of its own.
    [[nodiscard]] FileNotifier &notifier() { return m_notifier; }

    void setProgress(double progress) { m_state.setProgress(progress); }
    void setPrivateRepository(bool isPrivate) { m_state.setPrivateRepository(isPrivate); }

    //! Puts the fields where a run leaves them in `phase`.
    void setPhase(Phase phase, const QString &fileName = QStringLiteral("report_pdf_AbCdEfGhIjKlMnO.zip"),
                  const QString &link = QStringLiteral("https://short.example/AbC12"))
    {
        // The file name is used from Uploading on and the link in Done alone; other phases ignore
        // those arguments, so going back to Idle clears both. Progress and privateRepository keep
        // their values in every phase.
        switch (phase) {
        case Phase::Idle:
            set(false, false, QString(), std::nullopt);
            break;
        case Phase::Processing:
            set(true, true, QString(), std::nullopt);
            break;
        case Phase::Uploading:
            set(true, false, fileName, std::nullopt);
            break;
        case Phase::Done:
            set(false, false, fileName, link);
            break;
        }
    }

    void set(bool loading, bool zipping, const QString &fileName, std::optional<QString> link)
    {
        m_state.setLoading(loading);
        m_state.setZipping(zipping);
        m_state.setFileName(fileName);
        m_state.setLink(std::move(link));
    }

    [[nodiscard]] QCoro::Task<void> getLinkFromFilePicker() override
    {
        ++pickerRuns;
        co_return;
    }
    [[nodiscard]] QCoro::Task<void> getLinkFromDroppedFiles(QList<QUrl> items) override
    {
        droppedRuns << items;
        co_return;
    }
    void cancel() override { ++cancels; }
    void setSealed(bool sealed) override { m_state.setSealNext(sealed); }
    [[nodiscard]] QCoro::Task<void> prepareSealed() override
    {
        ++sealedPreparations;
        co_return;
    }
    void keepSealedLink() override { m_state.setSealed(m_state.sealed(), true); }
    //! A sealed share's link on screen.
    void setSealedLink(bool sealed) { m_state.setSealed(sealed); }
    void setLifetime(std::optional<ShareLifetime::Value> lifetime) override { lifetimes << lifetime; }
    //! The lifetime of the finished share the state shows.
    void setShareLifetime(ShareLifetime::Value lifetime) { m_state.setLifetime(lifetime); }

    int pickerRuns = 0;
    QList<QList<QUrl>> droppedRuns;
    int cancels = 0;
    int sealedPreparations = 0;
    //! The lifetime each run was started with, in order; nothing for the settings'.
    QList<std::optional<ShareLifetime::Value>> lifetimes;

private:
    ShareState m_state;
    FileNotifier m_notifier{*this};
};

} // namespace quick_support
