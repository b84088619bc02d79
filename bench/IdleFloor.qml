// SPDX-License-Identifier: MIT
import QtQuick

Window {
    width: 720
    height: 512
    visible: true
    color: "#7d5dec"

    Rectangle {
        anchors.centerIn: parent
        width: 288
        height: 288
        radius: 144
        color: "white"

        NumberAnimation on scale  {
            from: 0.4
            to: 1.0
            duration: 1500
            loops: Animation.Infinite
        }
    }
}
