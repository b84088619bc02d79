// SPDX-License-Identifier: MIT
#pragma once

#include <QCoroTask>
#include <QList>
#include <QUrl>

#include "services/share_lifetime.h"

class ShareState;

//! What the screen's notifier drives: the share state it shows, the runs it starts and their cancel.
//! FileService is the program's; a test hands the notifier one of its own.
class ShareFlow
{
public:
    virtual ~ShareFlow() = default;

    //! The state the runs write; it lives as long as the flow.
    [[nodiscard]] virtual ShareState &state() = 0;
    //! Opens the file dialog and shares the chosen files.
    [[nodiscard]] virtual QCoro::Task<void> getLinkFromFilePicker() = 0;
    //! Shares the dropped items (file URIs, in drop order).
    [[nodiscard]] virtual QCoro::Task<void> getLinkFromDroppedFiles(QList<QUrl> items) = 0;
    //! Stops every busy run, the one the state shows and any older one: each then ends with a
    //! CancelledError.
    virtual void cancel() = 0;
    //! Whether the shares started from now on are sealed (GithubService::uploadSealedShare).
    virtual void setSealed(bool sealed) = 0;
    //! Readies what a sealed share needs ahead of the first one (the page, which GitHub Pages takes
    //! minutes to serve): fails with the reason a sealed share would fail with.
    [[nodiscard]] virtual QCoro::Task<void> prepareSealed() = 0;
    //! Keeps the whole link of the sealed share on screen in the history, key and all.
    virtual void keepSealedLink() = 0;
    //! How long the shares started from now on stay before they are deleted; nothing for the
    //! settings' lifetime.
    virtual void setLifetime(std::optional<ShareLifetime::Value> lifetime) = 0;
};
