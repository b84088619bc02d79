// SPDX-License-Identifier: MIT
import QtQuick
import Velmo.Common
import Velmo.Chrome
import Velmo.Home

// MyApp, the application view: the application's title and its pages (the home screen, the setup
// page and the history), one at a time as Navigation says. On Windows the window is frameless: it
// draws its own title bar and resize bands. macOS and Linux keep the system's frame, with its buttons
// and resizable edges. The rest of the theme is the application's own, set before this view exists:
// Poppins in every text role with Body 2 for plain text, the one locale en-US
// (Theme.applyToApplication), and the controls' Material light style on the deep purple palette
// (qtquickcontrols2.conf). The window is a plain one: the controls' module is loaded only with the
// first page that shows a control, so that start-up does not wait for it.
Window {
    id: root
    objectName: "myApp"

    readonly property string applicationTitle: "Velmo - Open Source easy file sharing for everyone."
    // The view's locale: the application's one.
    readonly property var locale: Qt.locale()
    readonly property bool onHome: Navigation.page === Navigation.Home

    title: "Velmo"
    width: 720
    height: 512
    visible: true
    color: Style.brandPurple
    flags: Platform.isWindows ? (Qt.Window | Qt.FramelessWindowHint) : Qt.Window

    // Made the first time it shows and kept, so a share and its link outlast a visit to another page.
    Loader {
        id: home
        objectName: "homeLoader"

        property bool made: false

        anchors.fill: parent
        active: root.onHome || made
        visible: root.onHome
        onLoaded: made = true

        sourceComponent: HomePage {
        }
    }

    // By address, not by type: the page's controls load with it, in the background, when it is first
    // asked for, never with the home screen.
    Loader {
        objectName: "setupLoader"
        anchors.fill: parent
        active: Navigation.page === Navigation.Setup
        asynchronous: true
        source: "qrc:/Velmo/Setup/SetupPage.qml"
    }
    Loader {
        objectName: "historyLoader"
        anchors.fill: parent
        active: Navigation.page === Navigation.History
        asynchronous: true
        source: "qrc:/Velmo/History/HistoryPage.qml"
    }

    // Where the title bar has no menu button, the pages beyond the home screen are reached from here.
    CornerButtons {
        objectName: "cornerButtons"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 12
        visible: root.onHome && !Platform.isWindows
    }
    // Over everything, overlays and title bar included: the window's edges belong to the bands.
    WindowResizeBands {
        objectName: "resizeBands"
        anchors.fill: parent
    }
}
