// SPDX-License-Identifier: MIT
import QtQuick

// The translucent card look of the screen's rows: white at 12 % over the gradient, a faint
// 1 px white edge.
Rectangle {
    color: "#1fffffff"
    border.width: 1
    border.color: "#0dffffff"
}
