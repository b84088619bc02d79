// SPDX-License-Identifier: MIT
import QtQuick
import Velmo.Common
import Velmo.Chrome

// The standard close caption button.
CaptionButton {
    icon: Component {
        Item {
            id: room
            property color color
            CaptionGlyphPainter {
                objectName: "closeGlyph"
                glyph: CaptionGlyphPainter.Close
                color: room.color
                width: Math.min(10, room.width)
                height: Math.min(10, room.height)
                anchors.centerIn: parent
            }
        }
    }
    onClicked: Window.window.close()
}
