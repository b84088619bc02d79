// SPDX-License-Identifier: MIT
import QtQuick
import Velmo.Common
import Velmo.Chrome

// The menu glyph in the given colour, centred in the room its button leaves.
Item {
    id: icon

    property color color

    AlignedPaint {
        anchors.fill: parent
        MenuPainter {
            objectName: "menuGlyph"
            anchors.fill: parent
            color: icon.color
        }
    }

    // A painting box that asks for 10 x 30 and takes less where the room is smaller, centred in it.
    component AlignedPaint: Item {
        id: room
        default property alias painter: box.data
        Item {
            id: box
            width: Math.min(10, room.width)
            height: Math.min(30, room.height)
            anchors.centerIn: room
        }
    }
}
