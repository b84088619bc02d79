// SPDX-License-Identifier: MIT
import QtQuick
import Velmo.Common
import Velmo.Chrome

// The title bar menu's entries: each names a page and opens it.
Rectangle {
    id: menu

    signal chosen(int page)

    width: 168
    height: entries.height + 8
    radius: 6
    color: Qt.darker(Style.brandPurple, 1.25)
    border.color: Style.cardBorder

    Column {
        id: entries
        y: 4
        width: parent.width

        Repeater {
            model: [{
                    "name": "historyEntry",
                    "glyph": "\ue889",
                    "label": "History",
                    "page": Navigation.History
                }, {
                    "name": "settingsEntry",
                    "glyph": "\ue8b8",
                    "label": "Settings",
                    "page": Navigation.Setup
                }]

            delegate: MouseArea {
                id: entry

                required property var modelData

                objectName: modelData.name
                width: entries.width
                height: 36
                hoverEnabled: true
                cursorShape: Qt.PointingHandCursor
                onClicked: menu.chosen(modelData.page)

                Rectangle {
                    anchors.fill: parent
                    color: entry.containsMouse ? Style.cardFill : "transparent"
                }
                Text {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.modelData.glyph
                    textFormat: Text.PlainText
                    font.family: Theme.iconFontFamily
                    font.pixelSize: 18
                    color: Style.cardContent
                }
                Text {
                    x: 42
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.modelData.label
                    textFormat: Text.PlainText
                    font.family: Theme.fontFamily
                    font.pixelSize: 13
                    color: "white"
                }
            }
        }
    }
}
