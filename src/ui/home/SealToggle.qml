// SPDX-License-Identifier: MIT
import QtQuick
import Velmo.Common

// The choice to seal the next shares: a small pill with a lock, filled white once it is on. It
// changes nothing of a share already under way.
Rectangle {
    id: toggle

    property bool checked: false
    signal toggled

    width: label.implicitWidth + lock.implicitWidth + 30
    height: 26
    radius: height / 2
    color: checked ? "white" : Style.noticeWhite
    border.width: 1
    border.color: checked ? "white" : Style.cardContent

    Row {
        anchors.centerIn: parent
        spacing: 6

        Text {
            id: lock
            anchors.verticalCenter: parent.verticalCenter
            // Material Icons "lock" and "lock_open"
            text: toggle.checked ? "\ue897" : "\ue898"
            font.family: Theme.iconFontFamily
            font.pixelSize: 14
            color: toggle.checked ? Style.brandPurple : "white"
        }
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            text: "Seal this share"
            font.family: Theme.fontFamily
            font.pixelSize: 11
            font.weight: Font.Medium
            color: toggle.checked ? Style.brandPurple : "white"
        }
    }

    MouseArea {
        objectName: "sealToggleArea"
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: toggle.toggled()
    }
}
