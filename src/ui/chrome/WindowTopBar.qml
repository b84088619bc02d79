// SPDX-License-Identifier: MIT
import QtQuick
import Velmo.Common
import Velmo.Chrome

// The title bar strip the program draws itself on Windows, whose window is frameless: a move area
// over the width the caption buttons leave, then the buttons. Elsewhere (macOS and Linux) the
// system's own title bar is used, and this is an empty item that takes no room and lets every
// pointer event through. Give it the window's width and let it take its own height.
Item {
    id: topBar

    // A loader given a height reports its item's implicit height as its own: 0 while inactive.
    implicitHeight: strip.implicitHeight

    Loader {
        id: strip
        active: Platform.isWindows
        width: topBar.width
        height: implicitHeight
        // By address, not by type: where the system draws the title bar, the strip's files are
        // never loaded.
        source: "qrc:/Velmo/Chrome/TitleStrip.qml"
    }
}
