// SPDX-License-Identifier: MIT
import QtQuick
import Velmo.Common
import Velmo.Chrome

// The frameless window's resizable edges, as WindowResizeBands loads them on Windows: a band along
// each side and a square at each corner, as thick as the system's own sizing border.
Item {
    id: set

    readonly property real thickness: 6

    ResizeBand {
        objectName: "resizeTop"
        edges: Qt.TopEdge
        x: set.thickness
        width: parent.width - 2 * set.thickness
        height: set.thickness
    }
    ResizeBand {
        objectName: "resizeBottom"
        edges: Qt.BottomEdge
        x: set.thickness
        y: parent.height - set.thickness
        width: parent.width - 2 * set.thickness
        height: set.thickness
    }
    ResizeBand {
        objectName: "resizeLeft"
        edges: Qt.LeftEdge
        y: set.thickness
        width: set.thickness
        height: parent.height - 2 * set.thickness
    }
    ResizeBand {
        objectName: "resizeRight"
        edges: Qt.RightEdge
        x: parent.width - set.thickness
        y: set.thickness
        width: set.thickness
        height: parent.height - 2 * set.thickness
    }
    ResizeBand {
        objectName: "resizeTopLeft"
        edges: Qt.TopEdge | Qt.LeftEdge
        width: set.thickness
        height: set.thickness
    }
    ResizeBand {
        objectName: "resizeTopRight"
        edges: Qt.TopEdge | Qt.RightEdge
        x: parent.width - set.thickness
        width: set.thickness
        height: set.thickness
    }
    ResizeBand {
        objectName: "resizeBottomLeft"
        edges: Qt.BottomEdge | Qt.LeftEdge
        y: parent.height - set.thickness
        width: set.thickness
        height: set.thickness
    }
    ResizeBand {
        objectName: "resizeBottomRight"
        edges: Qt.BottomEdge | Qt.RightEdge
        x: parent.width - set.thickness
        y: parent.height - set.thickness
        width: set.thickness
        height: set.thickness
    }
}
