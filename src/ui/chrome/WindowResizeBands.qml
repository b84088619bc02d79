// SPDX-License-Identifier: MIT
import QtQuick
import Velmo

// The frameless window's resizable edges on Windows: a band along each side and a square at each
// corner, as thick as the system's own sizing border. Elsewhere the system's frame resizes the
// window, and this holds nothing. A maximised window has no edges to pull.
Item {
    id: bands

    readonly property real thickness: 6

    Loader {
        anchors.fill: parent
        active: Platform.isWindows
        visible: bands.Window.visibility !== Window.Maximized

        sourceComponent: Item {
            ResizeBand {
                objectName: "resizeTop"
                edges: Qt.TopEdge
                x: bands.thickness
                width: parent.width - 2 * bands.thickness
                height: bands.thickness
            }
            ResizeBand {
                objectName: "resizeBottom"
                edges: Qt.BottomEdge
                x: bands.thickness
                y: parent.height - bands.thickness
                width: parent.width - 2 * bands.thickness
                height: bands.thickness
            }
            ResizeBand {
                objectName: "resizeLeft"
                edges: Qt.LeftEdge
                y: bands.thickness
                width: bands.thickness
                height: parent.height - 2 * bands.thickness
            }
            ResizeBand {
                objectName: "resizeRight"
                edges: Qt.RightEdge
                x: parent.width - bands.thickness
                y: bands.thickness
                width: bands.thickness
                height: parent.height - 2 * bands.thickness
            }
            ResizeBand {
                objectName: "resizeTopLeft"
                edges: Qt.TopEdge | Qt.LeftEdge
                width: bands.thickness
                height: bands.thickness
            }
            ResizeBand {
                objectName: "resizeTopRight"
                edges: Qt.TopEdge | Qt.RightEdge
                x: parent.width - bands.thickness
                width: bands.thickness
                height: bands.thickness
            }
            ResizeBand {
                objectName: "resizeBottomLeft"
                edges: Qt.BottomEdge | Qt.LeftEdge
                y: parent.height - bands.thickness
                width: bands.thickness
                height: bands.thickness
            }
            ResizeBand {
                objectName: "resizeBottomRight"
                edges: Qt.BottomEdge | Qt.RightEdge
                x: parent.width - bands.thickness
                y: parent.height - bands.thickness
                width: bands.thickness
                height: bands.thickness
            }
        }
    }
}
