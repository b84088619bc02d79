// SPDX-License-Identifier: MIT
import QtQuick
import Velmo.Common
import Velmo.History

// One share of the history on the home screen's card look: a badge with the first letter, the
// name (with the other files counted), the date, size and time left, and the copy, QR and delete
// buttons. A failed delete's reason stays under it until the next attempt. An expired share stays,
// greyed, without its copy and QR buttons: its link is not handed out any more.
Card {
    id: row

    required property string key
    required property string name
    required property int moreFiles
    required property string date
    required property string size
    required property string link
    required property string repository
    required property bool isAsset
    required property bool removing
    required property string problem
    required property bool sealed
    required property bool linkKept
    required property string timeLeft
    required property bool expired
    required property bool deleted

    signal copyTapped
    signal qrTapped
    signal deleteTapped

    radius: 6
    height: content.height + 20

    Card {
        id: badge
        x: 12
        y: 12
        width: 24
        height: 24
        radius: 4

        Text {
            anchors.centerIn: parent
            text: row.name.length > 0 ? row.name.charAt(0) : ""
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 12
            font.weight: Font.Bold
            color: row.expired ? Style.goneContent : "white"
        }
    }

    Column {
        id: content
        x: badge.x + badge.width + 12
        y: 10
        width: actions.x - x - 8
        spacing: 2

        Text {
            objectName: "rowName"
            width: parent.width
            text: row.moreFiles > 0 ? row.name + " + " + row.moreFiles + (row.moreFiles === 1 ? " file" : " files") : row.name
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            maximumLineCount: 1
            font.family: Theme.fontFamily
            font.pixelSize: 12
            font.weight: Font.Medium
            color: row.expired ? Style.goneContent : "white"
        }
        Row {
            spacing: 12

            Text {
                objectName: "rowDate"
                text: row.removing ? "Deleting\u2026" : row.date
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 10
                color: Style.cardContent
            }
            Text {
                objectName: "rowSize"
                visible: !row.removing
                text: row.size
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 10
                color: Style.cardContent
            }
            // A sealed share opens only with its key, which the history keeps only when asked to.
            Text {
                objectName: "rowSealed"
                visible: row.sealed && !row.removing
                text: row.linkKept ? "Sealed" : "Sealed \u00b7 link not kept"
                font.family: Theme.fontFamily
                font.pixelSize: 10
                font.weight: Font.Medium
                color: Style.cardContent
            }
            Text {
                objectName: "rowTimeLeft"
                visible: !row.removing && row.timeLeft !== ""
                text: row.timeLeft
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 10
                font.weight: row.expired ? Font.Medium : Font.Normal
                color: Style.cardContent
            }
        }
        Text {
            objectName: "rowProblem"
            width: parent.width
            visible: row.problem !== ""
            text: row.problem
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.family: Theme.fontFamily
            font.pixelSize: 10
            color: Style.problemText
        }
    }

    Row {
        id: actions
        anchors.right: parent.right
        anchors.rightMargin: 8
        y: 8
        spacing: 2
        opacity: row.removing ? 0.4 : 1

        IconButton {
            objectName: "copyButton"
            visible: row.linkKept && !row.expired
            onClicked: row.copyTapped()
            PlatformIcon {
                anchors.centerIn: parent
                name: "copy"
                size: 16
                color: Style.cardContent
            }
        }
        IconButton {
            objectName: "qrButton"
            visible: row.linkKept && !row.expired
            onClicked: row.qrTapped()
            PlatformIcon {
                anchors.centerIn: parent
                name: "qr_code"
                size: 16
                color: Style.cardContent
            }
        }
        IconButton {
            objectName: "deleteButton"
            enabled: !row.removing
            onClicked: row.deleteTapped()
            Text {
                anchors.centerIn: parent
                // Material Icons "delete"
                text: "\ue872"
                font.family: Theme.iconFontFamily
                font.pixelSize: 18
                color: Style.cardContent
            }
        }
    }

    // A 32 px square that takes a tap, with the hand pointer over it.
    component IconButton: MouseArea {
        width: 32
        height: 32
        cursorShape: Qt.PointingHandCursor
    }
}
