// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls

// An indeterminate bar in white on a faint white track, both with rounded ends; the style's own bar
// would take the accent colour.
ProgressBar {
    id: bar

    indeterminate: true
    padding: 0

    background: Rectangle {
        implicitWidth: 100
        implicitHeight: 2
        radius: height / 2
        color: "#1affffff"
    }

    contentItem: Item {
        id: track

        implicitWidth: 100
        implicitHeight: 2

        // The sweep's head position, from just before the track to just after it.
        property real sweep: 0
        readonly property real sweepLength: width * 0.4
        readonly property real barStart: Math.max(0, sweep - sweepLength)
        readonly property real barEnd: Math.min(width, sweep)

        Rectangle {
            x: track.barStart
            width: Math.max(0, track.barEnd - track.barStart)
            height: track.height
            radius: height / 2
            color: "white"
        }

        NumberAnimation on sweep {
            running: bar.visible
            from: 0
            to: track.width + track.sweepLength
            duration: 1400
            loops: Animation.Infinite
        }
    }
}
