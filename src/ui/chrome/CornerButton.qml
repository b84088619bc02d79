// SPDX-License-Identifier: MIT
import QtQuick
import Velmo.Common
import Velmo.Chrome

// A Material Icons glyph in the notice's colour that takes a click, with the hand pointer over it.
MouseArea {
    id: button

    required property string glyph

    implicitWidth: 28
    implicitHeight: 28
    cursorShape: Qt.PointingHandCursor

    Text {
        objectName: "cornerGlyph"
        anchors.centerIn: parent
        text: button.glyph
        textFormat: Text.PlainText
        font.family: Theme.iconFontFamily
        font.pixelSize: 20
        color: Style.noticeWhite
    }
}
