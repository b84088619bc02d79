// SPDX-License-Identifier: MIT
// No `pragma ComponentBehavior: Bound`: the Loaders below would refuse the bound components in Qt 6.4.
import QtQuick
import Velmo.Common

// The layer over the whole window where toasts appear: a dark pill 32 px below the top, centred on
// the window's current width. Each toast fades in, stays until its time is up (2 s after it
// appeared for the copy, 6 s for a failure), fades out and leaves the layer 360 ms later; a new
// toast replaces the current one at once, and a click on the toast takes it away.
ToastOverlayItem {
    id: overlay

    // Makes the toast's drawing in the background before the first toast needs it.
    property bool preload: false

    // The toast's drawing: start-up does not wait for it, nor for its icon font. A toast that
    // comes before the background has made it makes it at once.
    Loader {
        objectName: "toastContent"
        anchors.fill: parent
        active: overlay.preload || overlay.showing
        asynchronous: !overlay.showing

        sourceComponent: Item {
            Connections {
                target: overlay
                function onToastStarted() {
                    timeline.stop();
                    toast.opacity = 0;
                    timeline.start();
                }
                function onToastRemoved() {
                    timeline.stop();
                    toast.opacity = 0;
                }
            }

            Item {
                id: toast
                objectName: "toast"

                // The copy toast's box is 250 wide; a longer text (a failure's reason) widens it up
                // to the window's width less a margin, goes on to a second line, and is cut short
                // beyond that.
                readonly property real maxBoxWidth: Math.max(250, overlay.width - 32)
                readonly property real maxTextWidth: maxBoxWidth - 40 - 16 - 12

                visible: overlay.showing
                opacity: 0
                width: Math.max(250, pill.width)
                height: pill.height
                x: overlay.width / 2 - width / 2
                y: 32

                Rectangle {
                    id: pill
                    objectName: "toastPill"
                    anchors.centerIn: parent
                    width: row.width + 40
                    height: row.height + 16
                    radius: 500
                    color: "#8a000000"

                    MouseArea {
                        objectName: "toastDismiss"
                        anchors.fill: parent
                        enabled: overlay.showing
                        onClicked: overlay.removeToast()
                    }

                    Row {
                        id: row
                        anchors.centerIn: parent
                        spacing: 12

                        PlatformIcon {
                            objectName: "toastIcon"
                            anchors.verticalCenter: parent.verticalCenter
                            name: overlay.icon
                            size: 16
                            color: "white"
                        }
                        Text {
                            objectName: "toastText"
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, toast.maxTextWidth)
                            text: overlay.text
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            elide: Text.ElideRight
                            maximumLineCount: 2
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                            font.weight: Font.Normal
                            color: "white"
                        }
                    }
                }
            }

            SequentialAnimation {
                id: timeline

                // Ease-in on the way in; the same curve run backwards on the way out is ease-out.
                NumberAnimation {
                    target: toast
                    property: "opacity"
                    from: 0
                    to: 1
                    duration: 350
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: Style.easeIn
                }
                PauseAnimation {
                    duration: Math.max(0, overlay.shownFor - 350)
                }
                NumberAnimation {
                    target: toast
                    property: "opacity"
                    from: 1
                    to: 0
                    duration: 350
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: Style.easeOut
                }
                PauseAnimation {
                    duration: 10
                }
                ScriptAction {
                    script: overlay.finishToast()
                }
            }
        }
    }
}
