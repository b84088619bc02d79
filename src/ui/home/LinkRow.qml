// SPDX-License-Identifier: MIT
import QtQuick
import Velmo.Common
import Velmo.Home

// The finished link: a card that copies it, and a card that shows it as a QR code. However long the
// link, the row keeps within `maxWidth`: the link's text gives way in its middle, where a reader
// misses it least (the service and the file's name stay readable). A copy always takes the whole link.
Row {
    id: row

    // Not required: the home screen makes it by address and binds these once it is made.
    property string link
    property real maxWidth

    // What the row leaves for the text: the QR card, the gap, the copy card's padding and its icon.
    readonly property real textRoom: Math.max(0, maxWidth - spacing - qrCard.width - 24 - copyContent.spacing - copyIcon.width)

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
                width: Math.min(implicitWidth, row.textRoom)
                elide: Text.ElideMiddle
                text: row.link
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 12
                font.weight: Font.ExtraLight
                font.letterSpacing: 0.5
                color: Style.cardContent
            }
            Item {
                id: copyIcon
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
        id: qrCard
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
