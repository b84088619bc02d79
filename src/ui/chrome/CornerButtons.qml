// SPDX-License-Identifier: MIT
import QtQuick
import Velmo.Common
import Velmo.Chrome

// The small buttons in the window's lower right corner, on Linux and macOS, where the title bar has
// no menu button: each opens a page beyond the home screen.
Row {
    spacing: 4

    CornerButton {
        objectName: "historyButton"
        // Material Icons "history"
        glyph: "\ue889"
        onClicked: Navigation.open(Navigation.History)
    }
    CornerButton {
        objectName: "settingsButton"
        glyph: "\ue8b8"
        onClicked: Navigation.open(Navigation.Setup)
    }
}
