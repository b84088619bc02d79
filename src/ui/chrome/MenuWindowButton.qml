// SPDX-License-Identifier: MIT
import QtQuick
import Velmo

// The menu caption button: opens the setup page.
CaptionButton {
    animate: true
    icon: Component {
        MenuIcon {
        }
    }
    onClicked: Navigation.open(Navigation.Setup)
}
