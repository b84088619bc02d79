// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material

ApplicationWindow {
    width: 720
    height: 512
    visible: true
    color: "#7d5dec"
    Material.theme: Material.Light
    Material.primary: Material.DeepPurple
    Material.accent: Material.DeepPurple

    Text {
        anchors.centerIn: parent
        text: "Tap to share files."
        color: "white"
        font.family: "Poppins"
        font.pixelSize: 16
        font.weight: Font.Bold
    }
}
