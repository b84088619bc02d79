// SPDX-License-Identifier: MIT
import QtQuick

// Lets the user drag the window from any unused part of the title bar, and maximise or restore it
// with a double click. Paints nothing but catches its input everywhere.
MouseArea {
    id: area

    property point pressPoint
    property bool moving: false

    acceptedButtons: Qt.LeftButton
    // Takes the hover too, so content under the strip does not react to a pointer over it.
    hoverEnabled: true

    onPressed: mouse => {
        pressPoint = Qt.point(mouse.x, mouse.y);
        moving = false;
    }
    // The native move starts only once the pointer has really moved, so a double click still arrives.
    onPositionChanged: mouse => {
        if (!pressed || moving)
            return;
        const distance = Math.max(Math.abs(mouse.x - pressPoint.x), Math.abs(mouse.y - pressPoint.y));
        if (distance >= Qt.styleHints.startDragDistance)
            moving = Window.window.startSystemMove();
    }
    onDoubleClicked: {
        const window = Window.window;
        if (window.visibility === Window.Maximized)
            window.showNormal();
        else
            window.showMaximized();
    }
}
