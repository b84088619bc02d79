// SPDX-License-Identifier: MIT
import QtQuick
import Velmo.Common

// The translucent card look of the screen's rows: white at 12 % over the gradient, a faint
// 1 px white edge.
Rectangle {
    color: Style.cardFill
    border.width: 1
    border.color: Style.cardBorder
}
