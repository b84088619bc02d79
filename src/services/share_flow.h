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
    //! How long the shares started from now on stay before they are deleted; nothing for the
    //! settings' lifetime.
    virtual void setLifetime(std::optional<ShareLifetime::Value> lifetime) = 0;
};
