// SPDX-License-Identifier: MIT
import QtQuick
import Velmo.Common
import Velmo.Home

// A transparent circle whose white shadow glows strongly or weakly. Each strength is a picture made
// once for its size; a change of strength fades one into the other, so nothing is blurred again
// while the glow changes.
Item {
    id: disc

    // The circle's diameter.
    property real side
    property bool glowing: true
    // Whether a change of side glides (not before the first frame).
    property bool glides: false
    // How far from the centre the emblem over the disc hides the glow.
    property real coveredRadius: 0
    // Both strengths are made while one is hidden, so the first fade does not wait for a blur.
    property bool madeAhead: false

    // One strength of the glow around the circle: shown while the glow has it.
    component Strength: BoxShadow {
        property real side
        property bool shown

        anchors.centerIn: parent
        width: side + 2 * extent
        height: side + 2 * extent
        boxWidth: side
        boxHeight: side
        cornerRadius: side / 2
        coveredRadius: disc.coveredRadius
        madeAhead: disc.madeAhead
        // The disc is placed in a page at the window's corner.
        wholePixels: Number.isInteger(disc.x + x) && Number.isInteger(disc.y + y)
        opacity: shown ? 1 : 0

        Behavior on opacity  {
            NumberAnimation {
                duration: 300
            }
        }
    }

    width: side
    height: side

    Behavior on side  {
        enabled: disc.glides
        NumberAnimation {
            duration: 300
        }
    }

    Strength {
        objectName: "strongGlow"
        side: disc.side
        blurRadius: 40
        color: Qt.rgba(1, 1, 1, 0.5)
        shown: disc.glowing
    }
    Strength {
        objectName: "weakGlow"
        side: disc.side
        blurRadius: 10
        color: Qt.rgba(1, 1, 1, 0.2)
        shown: !disc.glowing
    }
}
