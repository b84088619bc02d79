// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmo
import "../pages"

// MyApp, the application view: the application's title, the Material light theme on the deep
// purple palette, Poppins in every text role (plain text in Body 2), the one locale en-US, and the
// home screen as its only screen. On Windows and macOS the window draws its own title bar.
ApplicationWindow {
    id: root
    objectName: "myApp"

    readonly property string applicationTitle: "Velmo - Open Source easy file sharing for everyone."

    title: "Velmo"
    width: 720
    height: 512
    visible: true
    color: "#7d5dec"
    flags: Platform.isWindowsOrMacOS ? (Qt.Window | Qt.FramelessWindowHint) : Qt.Window

    font: Theme.bodyText2
    locale: Qt.locale("en_US")
    Material.theme: Material.Light
    Material.primary: Material.DeepPurple
    Material.accent: Material.DeepPurple

    HomePage {
        anchors.fill: parent
    }
}
