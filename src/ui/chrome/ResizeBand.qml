// SPDX-License-Identifier: MIT
import QtQuick
import Velmo.Common
import Velmo.Chrome

// One edge or corner of the frameless window: shows the resize cursor of its direction and hands a
// press to the system, which resizes the window until the button is released.
MouseArea {
    id: band

    // The edges it moves: one for a side, two for a corner.
    required property int edges

    readonly property bool horizontal: (edges & (Qt.LeftEdge | Qt.RightEdge)) !== 0
    readonly property bool vertical: (edges & (Qt.TopEdge | Qt.BottomEdge)) !== 0
    readonly property bool fallingDiagonal: edges === (Qt.LeftEdge | Qt.TopEdge) || edges === (Qt.RightEdge | Qt.BottomEdge)

    acceptedButtons: Qt.LeftButton
    // The cursor shows, and nothing under the band reacts to the pointer.
    hoverEnabled: true
    cursorShape: horizontal && vertical ? (fallingDiagonal ? Qt.SizeFDiagCursor : Qt.SizeBDiagCursor) : horizontal ? Qt.SizeHorCursor : Qt.SizeVerCursor

    onPressed: Platform.startSystemResize(Window.window, edges)
}
