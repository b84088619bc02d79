// SPDX-License-Identifier: MIT
import QtQuick
import Velmo.Common
import Velmo.Chrome

// The menu caption button: opens a short menu of the pages beyond the home screen, under the button
// at the window's right edge. A click anywhere else closes it.
CaptionButton {
    id: button

    property bool menuOpen: false

    animate: true
    icon: Component {
        MenuIcon {
        }
    }
    onClicked: menuOpen = !menuOpen

    Loader {
        // Over the whole window, so that the menu lies above every page and the click that closes
        // it lands nowhere else.
        parent: button.Window.window ? button.Window.window.contentItem : button
        anchors.fill: parent
        active: button.menuOpen
        z: 1

        sourceComponent: Item {
            MouseArea {
                anchors.fill: parent
                onClicked: button.menuOpen = false
            }
            WindowMenu {
                objectName: "windowMenu"
                x: parent.width - width - 8
                y: Platform.titleBarHeight + 4
                onChosen: page => {
                    button.menuOpen = false;
                    Navigation.open(page);
                }
            }
        }
    }
}
