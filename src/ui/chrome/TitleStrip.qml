// SPDX-License-Identifier: MIT
import QtQuick
import Velmo.Common
import Velmo.Chrome

// The title bar strip's content on Windows: a move area over the width the caption buttons leave,
// then the buttons. WindowTopBar loads it by address, only where the program draws its title bar.
TitleBarBox {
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
