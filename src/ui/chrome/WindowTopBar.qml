// SPDX-License-Identifier: MIT
import QtQuick
import Velmo

// The title bar strip the program draws itself on Windows, whose window is frameless: a move area
// over the width the caption buttons leave, then the buttons. Elsewhere (macOS and Linux) the
// system's own title bar is used, and this is an empty item that takes no room and lets every
// pointer event through. Give it the window's width and let it take its own height.
Item {
    id: topBar

    // A loader given a height reports its item's implicit height as its own: 0 while inactive.
    implicitHeight: strip.implicitHeight

    Loader {
        id: strip
        active: Platform.isWindows
        width: topBar.width
        height: implicitHeight
        sourceComponent: TitleBarBox {
            MoveArea {
                objectName: "moveArea"
                width: parent.width - buttons.width
                height: parent.height
            }
            WindowButtons {
                id: buttons
                objectName: "windowButtons"
                anchors.right: parent.right
                height: parent.height
            }
        }
    }
}
