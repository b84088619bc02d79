// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

//! The system clipboard as Velmo uses it: one plain text in, nothing waited for.
namespace platform {

//! Hands `text` to the clipboard without waiting for the system to take it. An empty text is
//! refused with ArgumentError "Please enter a string" and nothing is copied.
void copyToClipboard(const QString &text);

//! The plain text the clipboard holds now ("" when it holds none).
[[nodiscard]] QString clipboardText();

} // namespace platform
