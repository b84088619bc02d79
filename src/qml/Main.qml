// SPDX-License-Identifier: MIT
import QtQuick

Window {
    id: root
    title: "Velmo"
    width: 720
    height: 512
    visible: true
    color: "#7d5dec"
}
