// SPDX-License-Identifier: MIT
import QtQuick
import Velmo

// The menu caption button. It has no action yet: a click only shows its hover and pressed colours.
CaptionButton {
    animate: true
    icon: Component {
        MenuIcon {
        }
    }
}
