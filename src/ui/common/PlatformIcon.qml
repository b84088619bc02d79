// SPDX-License-Identifier: MIT
import QtQuick
import Velmo.Common

// A named glyph ("copy", "qr_code", "check", "error", "close") in the platform's icon style: thin-line
// glyphs of our own on Apple platforms, the Material Icons font elsewhere.
Item {
    id: icon

    required property string name
    property real size: 16
    property color color: "white"

    implicitWidth: size
    implicitHeight: size

    readonly property var materialCodepoints: ({
            "copy": "\ue14d",
            "qr_code": "\uef6b",
            "check": "\ue5ca",
            "error": "\ue000",
            "close": "\ue5cd"
        })

    Text {
        anchors.centerIn: parent
        visible: !Platform.isApple
        text: icon.materialCodepoints[icon.name] || ""
        textFormat: Text.PlainText
        font.family: Theme.iconFontFamily
        font.pixelSize: icon.size
        color: icon.color
    }
    CupertinoIcon {
        anchors.fill: parent
        visible: Platform.isApple
        name: icon.name
        color: icon.color
    }
}
