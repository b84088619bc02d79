// SPDX-License-Identifier: MIT
import QtQuick
import Velmo.Common
import Velmo.Chrome

// The base of every caption button: follows hover and press, shows the glyph from `icon` in the
// state's glyph colour, centred on the state's background. Pressing wins over hovering. On macOS it
// draws nothing and takes no width.
Item {
    id: button

    property CaptionButtonColors colors: CaptionButtonColors {
    }
    property bool animate: true
    // Builds the glyph; the built item's `color` follows the state's glyph colour.
    required property Component icon

    signal clicked

    readonly property bool hovered: pointer.containsMouse
    readonly property bool down: pointer.containsPress
    readonly property color backgroundColor: down ? colors.pressedBackground : hovered ? colors.hoverBackground : colors.restBackground
    readonly property color glyphColor: down ? colors.pressedGlyph : hovered ? colors.hoverGlyph : colors.restGlyph

    implicitWidth: Platform.captionButtonWidth
    implicitHeight: Platform.titleBarHeight

    // Set by hand rather than bound, so the transition can start from whatever colour is showing.
    onBackgroundColorChanged: {
        fade.stop();
        if (!animate) {
            background.color = backgroundColor;
            return;
        }
        fade.from = background.color;
        fade.to = backgroundColor;
        fade.duration = hovered ? 100 : 200;
        fade.start();
    }
    Component.onCompleted: background.color = backgroundColor

    Rectangle {
        id: background
        objectName: "captionBackground"
        anchors.fill: parent
    }

    ColorAnimation {
        id: fade
        target: background
        property: "color"
        easing.type: Easing.BezierSpline
        easing.bezierCurve: Style.easeOut
    }

    Loader {
        id: glyph
        anchors.fill: parent
        anchors.leftMargin: Platform.captionButtonMargin
        anchors.rightMargin: Platform.captionButtonMargin
        // A strip shorter than Windows' usual 31 px (Wine's is 23) gives up margin before the glyph
        // gives up its 10 px, which would squash it into a line.
        anchors.topMargin: Math.max(0, Math.min(Platform.captionButtonMargin, (button.height - 10) / 2))
        anchors.bottomMargin: anchors.topMargin
        sourceComponent: button.icon
        onLoaded: item.color = Qt.binding(() => button.glyphColor)
    }

    MouseArea {
        id: pointer
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.LeftButton
        onClicked: button.clicked()
    }
}
