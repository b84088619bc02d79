// SPDX-License-Identifier: MIT
import QtQuick
import Velmo.Common
import Velmo.Home

// The progress of a running share: a bare bar while the archive is being built, then the file chip
// with the archive's name over a bar that shows how much of it is sent; a button past the row's
// right end cancels it, with every other share of the window still at work.
Item {
    id: row

    // Not required: the home screen makes it by address and binds these once it is made.
    property string fileName
    property real rowWidth
    // The part of the archive sent, or -1 when nothing measures it.
    property real progress

    signal cancelTapped

    width: rowWidth
    height: fileName === "" ? 2 : 48

    WhiteProgressBar {
        objectName: "progressBar"
        visible: row.fileName === ""
        width: row.rowWidth
        height: 2
    }

    // Outside the row, so the row keeps its width and stays centred.
    MouseArea {
        objectName: "cancelButton"
        x: row.rowWidth + 8
        anchors.verticalCenter: parent.verticalCenter
        width: 24
        height: 24
        cursorShape: Qt.PointingHandCursor
        onClicked: row.cancelTapped()

        PlatformIcon {
            anchors.centerIn: parent
            name: "close"
            size: 16
            color: "white"
        }
    }

    Card {
        objectName: "fileChip"
        visible: row.fileName !== ""
        width: row.rowWidth
        height: 48
        radius: 6

        Card {
            id: badge
            objectName: "fileBadge"
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 24
            height: 24
            radius: 4

            Text {
                objectName: "fileBadgeLetter"
                anchors.centerIn: parent
                text: row.fileName.length > 0 ? row.fileName.charAt(0) : ""
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: 12
                font.weight: Font.Bold
                color: "white"
            }
        }

        Column {
            x: badge.x + badge.width + 12
            anchors.verticalCenter: parent.verticalCenter
            width: row.rowWidth - 62
            spacing: 8

            Text {
                objectName: "fileNameText"
                width: parent.width
                text: row.fileName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.family: Theme.fontFamily
                font.pixelSize: 10
                font.weight: Font.Normal
                color: "white"
            }
            WhiteProgressBar {
                objectName: "fileProgressBar"
                width: parent.width
                height: 3
                value: row.progress
            }
        }
    }
}
