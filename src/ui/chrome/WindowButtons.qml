// SPDX-License-Identifier: MIT
import QtQuick
import Velmo.Common
import Velmo.Chrome

// The caption buttons at the right end of the title bar: minimise, menu, close.
Row {
    id: row

    readonly property CaptionButtonColors buttonColors: CaptionButtonColors {
        hoverBackground: "#11ffffff"
        pressedBackground: "#44ffffff"
        restGlyph: "#77ffffff"
        hoverGlyph: "#eeffffff"
        pressedGlyph: "#ffffffff"
    }
    readonly property CaptionButtonColors closeButtonColors: CaptionButtonColors {
        hoverBackground: "#11ffffff"
        pressedBackground: "#ffb71c1c"
        restGlyph: "#77ffffff"
        hoverGlyph: "#ffd32f2f"
    }

    MinimizeWindowButton {
        objectName: "minimizeButton"
        colors: row.buttonColors
        height: row.height
    }
    MenuWindowButton {
        objectName: "menuButton"
        colors: row.buttonColors
        height: row.height
    }
    CloseWindowButton {
        objectName: "closeButton"
        colors: row.closeButtonColors
        height: row.height
    }
}
