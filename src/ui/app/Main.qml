// SPDX-License-Identifier: MIT
import QtQuick
import Velmo

// MyApp, the application view: the application's title and the home screen as its only screen. On
// Windows the window is frameless: it draws its own title bar and resize bands. macOS and Linux keep
// the system's frame, with its buttons and resizable edges. The rest of the theme is the application's
// own, set before this view exists: Poppins in every text role with Body 2 for plain text, the one
// locale en-US (Theme.applyToApplication), and the controls' Material light style on the deep purple
// palette (qtquickcontrols2.conf). The window is a plain one: the controls' module is loaded only
// with the first control the screen shows, so that start-up does not wait for it.
Window {
    id: root
    objectName: "myApp"

    readonly property string applicationTitle: "Velmo - Open Source easy file sharing for everyone."
    // The view's locale: the application's one.
    readonly property var locale: Qt.locale()

    title: "Velmo"
    width: 720
    height: 512
    visible: true
    color: Style.brandPurple
    flags: Platform.isWindows ? (Qt.Window | Qt.FramelessWindowHint) : Qt.Window

    HomePage {
        anchors.fill: parent
    }
    // Over everything, overlays and title bar included: the window's edges belong to the bands.
    WindowResizeBands {
        objectName: "resizeBands"
        anchors.fill: parent
    }
}
