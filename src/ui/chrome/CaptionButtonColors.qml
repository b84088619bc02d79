// SPDX-License-Identifier: MIT
import QtQuick

// The six colours of a caption button, one per state and part. A role left out keeps the shell's
// default: transparent at rest, a near-white glyph while pressed.
QtObject {
    property color restBackground: "#00000000"
    property color hoverBackground: "#1a000000"
    property color pressedBackground: "#33000000"
    property color restGlyph: "#ff000000"
    property color hoverGlyph: "#ff000000"
    property color pressedGlyph: "#fff0f0f0"
}
