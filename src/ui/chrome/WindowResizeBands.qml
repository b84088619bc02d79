// SPDX-License-Identifier: MIT
import QtQuick
import Velmo.Common
import Velmo.Chrome

// The frameless window's resizable edges on Windows: a band along each side and a square at each
// corner, as thick as the system's own sizing border. Elsewhere the system's frame resizes the
// window, and this holds nothing. A maximised window has no edges to pull.
Item {
    id: bands

    Loader {
        anchors.fill: parent
        active: Platform.isWindows
        visible: bands.Window.visibility !== Window.Maximized

        // By address, not by type: where the system's frame resizes the window, the bands' files
        // are never loaded.
        source: "qrc:/Velmo/Chrome/ResizeBandSet.qml"
    }
}
