// SPDX-License-Identifier: MIT
import QtQuick
import Velmo.Common
import Velmo.Chrome

// A box exactly as high as the platform's title bar, for the strip's content.
Item {
    implicitHeight: Platform.titleBarHeight
}
