// SPDX-License-Identifier: MIT
import QtQuick
import Velmo

// The finished link: a card that copies it, and a card that shows it as a QR code.
Row {
    id: row

    required property string link

    signal copyTapped
    signal qrTapped

    spacing: 8

    Card {
        objectName: "copyCard"
        radius: 6
        width: copyContent.implicitWidth + 24
        height: 40

        Row {
            id: copyContent
            anchors.centerIn: parent
            spacing: 4

            Text {
                objectName: "linkText"
                anchors.verticalCenter: parent.verticalCenter
                text: row.link
                font.family: Theme.fontFamily
                font.pixelSize: 12
                font.weight: Font.ExtraLight
                font.letterSpacing: 0.5
                color: Style.cardContent
            }
            Item {
                width: 24
                height: 24
                PlatformIcon {
                    objectName: "copyIcon"
                    anchors.centerIn: parent
                    name: "copy"
                    size: 16
                    color: Style.cardContent
                }
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: row.copyTapped()
        }
    }

    Card {
        objectName: "qrCard"
        radius: 6
        width: 24 + 16
        height: 40

        Item {
            anchors.centerIn: parent
            width: 24
            height: 24
            PlatformIcon {
                objectName: "qrIcon"
                anchors.centerIn: parent
                name: "qr_code"
                size: 16
                color: Style.cardContent
            }
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: row.qrTapped()
        }
    }
}
