// SPDX-License-Identifier: MIT
import QtQuick
import Velmo

// The link as a QR code on a purple card over a dimmed window. A tap anywhere, on the card or
// around it, toggles the overlay.
Item {
    id: overlay

    required property string link
    // Side of the tinted box around the code, and of the code itself.
    required property real boxSide
    required property real codeSide
    property bool glowing

    signal toggled

    Rectangle {
        objectName: "qrBackdrop"
        anchors.fill: parent
        color: "#61000000"

        MouseArea {
            anchors.fill: parent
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

        Behavior on glowOpacity {
            NumberAnimation {
                duration: 300
            }
        }
        Behavior on blurRadius {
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
            onClicked: overlay.toggled()
        }

        Column {
            id: content

            Item {
                width: overlay.boxSide + 32
                height: overlay.boxSide + 32

                Rectangle {
                    objectName: "qrBox"
                    x: 16
                    y: 16
                    width: overlay.boxSide
                    height: overlay.boxSide
                    radius: 16
                    color: "#1f000000"

                    QrCodeView {
                        objectName: "qrCode"
                        anchors.centerIn: parent
                        width: overlay.codeSide
                        height: overlay.codeSide
                        text: overlay.link
                        Accessible.role: Accessible.Graphic
                        Accessible.name: "qr code"
                    }
                }
            }
            Text {
                objectName: "qrLinkText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: overlay.link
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
