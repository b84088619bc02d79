// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import Velmo.Common
import Velmo.Setup

// The setup page's buttons in the brand's own look, the same under every renderer: the main one a
// brand purple pill with white text, the others brand purple text with a faint outline. Material's
// raised button draws its face through a shader effect that the software renderer leaves blank.
Button {
    id: control

    property bool primary: false

    leftPadding: 18
    rightPadding: 18
    topPadding: 8
    bottomPadding: 8
    font.family: Theme.fontFamily
    font.pixelSize: 13
    font.weight: Font.Medium
    font.capitalization: Font.MixedCase

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.primary ? "white" : Style.brandPurple
        opacity: control.enabled ? 1 : 0.4
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        implicitWidth: 80
        implicitHeight: 36
        radius: height / 2
        color: control.primary ? (control.down ? Qt.darker(Style.brandPurple, 1.2) : control.hovered ? Qt.lighter(Style.brandPurple, 1.08) : Style.brandPurple) : (control.down ? "#2e7d5dec" : control.hovered ? "#147d5dec" : "transparent")
        border.width: control.primary ? 0 : 1
        border.color: "#667d5dec"
    }

    HoverHandler {
        cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
