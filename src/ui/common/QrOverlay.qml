// SPDX-License-Identifier: MIT
import QtQuick
import Velmo.Common

// The link as a QR code on a purple card over a dimmed window (or, for a link no QR code can hold,
// words that say so). A tap anywhere, on the card or
// around it, toggles the overlay. While it shows, nothing under it reacts to the pointer: no hand
// cursor, no hover look.
Item {
    id: overlay

    // Not required: the home screen makes it by address and binds these once it is made.
    property string link
    // Side of the tinted box around the code, and of the code itself, where the window has room.
    property real boxSide
    property real codeSide
    property bool glowing

    // The card and its text stay this far inside the window's edges.
    readonly property real margin: 16
    // The box shrinks, and the code with it, where the card would pass the window's edges.
    readonly property real fittedBoxSide: Math.max(0, Math.min(boxSide, width - 2 * margin - 32, height - 2 * margin - 32 - linkText.height - 16))
    readonly property real fittedCodeSide: boxSide > 0 ? codeSide * fittedBoxSide / boxSide : 0

    signal toggled

    Rectangle {
        objectName: "qrBackdrop"
        anchors.fill: parent
        color: "#61000000"

        MouseArea {
            anchors.fill: parent
            // Takes the hover and sets the plain cursor itself, so the hand cursors below stay hidden.
            hoverEnabled: true
            cursorShape: Qt.ArrowCursor
            onClicked: overlay.toggled()
        }
    }

    BoxShadow {
        objectName: "qrCardGlow"
        x: card.x - extent
        y: card.y - extent
        width: card.width + 2 * extent
        height: card.height + 2 * extent
        boxWidth: card.width
        boxHeight: card.height
        cornerRadius: 28
        color: Qt.rgba(1, 1, 1, glowOpacity)
        blurRadius: overlay.glowing ? 40 : 10

        property real glowOpacity: overlay.glowing ? 0.1 : 0

        // Hidden, the glow follows the pulse without animating: each frame of a fade would make
        // the window draw again for a card nobody sees.
        Behavior on glowOpacity  {
            enabled: overlay.visible
            NumberAnimation {
                duration: 300
            }
        }
        Behavior on blurRadius  {
            enabled: overlay.visible
            NumberAnimation {
                duration: 300
            }
        }
    }

    Rectangle {
        id: card
        objectName: "qrOverlayCard"
        anchors.centerIn: parent
        width: content.width
        height: content.height
        radius: 28
        color: Style.brandPurple

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.ArrowCursor
            onClicked: overlay.toggled()
        }

        Column {
            id: content

            Item {
                anchors.horizontalCenter: parent.horizontalCenter
                width: overlay.fittedBoxSide + 32
                height: overlay.fittedBoxSide + 32

                Rectangle {
                    objectName: "qrBox"
                    x: 16
                    y: 16
                    width: overlay.fittedBoxSide
                    height: overlay.fittedBoxSide
                    radius: 16
                    color: "#1f000000"

                    QrCodeView {
                        id: code
                        objectName: "qrCode"
                        anchors.centerIn: parent
                        width: overlay.fittedCodeSide
                        height: overlay.fittedCodeSide
                        text: overlay.link
                        Accessible.role: Accessible.Graphic
                        Accessible.name: "qr code"
                    }
                    // Where no QR code can hold the link, the box says so instead of staying blank.
                    Text {
                        objectName: "qrTooLong"
                        anchors.centerIn: parent
                        width: parent.width - 32
                        visible: code.modules === 0
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        text: "This link is too long for a QR code. Copy it instead."
                        font.family: Theme.fontFamily
                        font.pixelSize: 14
                        font.weight: Font.Medium
                        color: "white"
                    }
                }
            }
            Text {
                id: linkText
                objectName: "qrLinkText"
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(implicitWidth, overlay.fittedBoxSide)
                elide: Text.ElideMiddle
                text: overlay.link
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 12
                font.weight: Font.Normal
                color: "#e6ffffff"
            }
            Item {
                width: 1
                height: 16
            }
        }
    }
}
