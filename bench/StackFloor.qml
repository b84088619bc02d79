// SPDX-License-Identifier: MIT
import QtQuick

Window {
    width: 720
    height: 512
    visible: true
    color: "#7d5dec"

    Text {
        anchors.centerIn: parent
        text: "Tap to share files."
        color: "white"
        font.family: "Poppins"
        font.pixelSize: 16
        font.weight: Font.Bold
    }
}
