// SPDX-License-Identifier: MIT
import QtQuick

// A bar in white on a faint white track, both with rounded ends. With a value from 0 to (not
// including) 1 it fills that part of the track; otherwise a segment 40 % of the track long sweeps
// across it, again and again, while the bar is shown.
Item {
    id: track

    // The part done; -1 (or 1, everything done but not yet answered) sweeps.
    property real value: -1
    readonly property bool sweeping: !(value >= 0 && value < 1)

    // The sweep's head position, from just before the track to just after it; the animation below
    // drives it.
    property real sweep
    readonly property real sweepLength: width * 0.4
    readonly property real barStart: sweeping ? Math.max(0, sweep - sweepLength) : 0
    readonly property real barEnd: sweeping ? Math.min(width, sweep) : width * value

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

    NumberAnimation on sweep  {
        running: track.visible && track.sweeping
        from: 0
        to: track.width + track.sweepLength
        duration: 1400
        loops: Animation.Infinite
    }
}
