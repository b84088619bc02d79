// SPDX-License-Identifier: MIT
import QtQuick

// An indeterminate bar in white on a faint white track, both with rounded ends: a segment 40 % of
// the track long sweeps across it, again and again, while the bar is shown.
Item {
    id: track

    // The sweep's head position, from just before the track to just after it; the animation below
    // drives it.
    property real sweep
    readonly property real sweepLength: width * 0.4
    readonly property real barStart: Math.max(0, sweep - sweepLength)
    readonly property real barEnd: Math.min(width, sweep)

    implicitWidth: 100
    implicitHeight: 2

    Rectangle {
        objectName: "barTrack"
        anchors.fill: parent
        radius: height / 2
        color: "#1affffff"
    }

    Rectangle {
        objectName: "barSweep"
        x: track.barStart
        width: Math.max(0, track.barEnd - track.barStart)
        height: track.height
        radius: height / 2
        color: "white"
    }

    NumberAnimation on sweep {
        running: track.visible
        from: 0
        to: track.width + track.sweepLength
        duration: 1400
        loops: Animation.Infinite
    }
}
