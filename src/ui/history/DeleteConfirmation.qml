// SPDX-License-Identifier: MIT
import QtQuick
import Velmo.Common
import Velmo.History

// Asks before a share is taken back from GitHub, saying what that does: a committed file leaves
// the repository but stays in its git history, a release asset is gone for good. A share already
// deleted as it expired only leaves the list, and it says so. A tap beside the card cancels.
Item {
    id: confirmation

    required property string name
    required property string repository
    required property bool isAsset
    required property bool deleted

    signal confirmed
    signal cancelled

    readonly property string gitHistory: " The file stays in the repository\u2019s git history, where anyone who can read the repository can still find it."
    readonly property string explanation: deleted ? (isAsset ? "\u201c" + name + "\u201d expired and was deleted from the releases of " + repository + " for good. It will be taken off this list." : "\u201c" + name + "\u201d expired and was deleted from " + repository + ". It will be taken off this list." + gitHistory) : isAsset ? "\u201c" + name + "\u201d will be deleted from the releases of " + repository + " for good, and its link will stop working." : "\u201c" + name + "\u201d will be deleted from " + repository + " and its link will stop working." + gitHistory

    Rectangle {
        anchors.fill: parent
        color: "#61000000"

        MouseArea {
            anchors.fill: parent
            onClicked: confirmation.cancelled()
        }
    }

    Rectangle {
        objectName: "confirmationCard"
        anchors.centerIn: parent
        width: Math.min(confirmation.width - 48, 420)
        height: column.height + 40
        radius: 16
        color: "white"

        // Taps on the card stay on it.
        MouseArea {
            anchors.fill: parent
        }

        Column {
            id: column
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 12

            Text {
                objectName: "confirmationTitle"
                text: confirmation.deleted ? "Remove from the list?" : "Delete from GitHub?"
                font.family: Theme.fontFamily
                font.pixelSize: 16
                font.weight: Font.Bold
                color: Style.brandPurple
            }
            Text {
                objectName: "confirmationText"
                width: parent.width
                text: confirmation.explanation
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.family: Theme.fontFamily
                font.pixelSize: 12
                color: "#424242"
            }
            Row {
                anchors.right: parent.right
                spacing: 8

                PillButton {
                    objectName: "cancelDeleteButton"
                    text: "Cancel"
                    onClicked: confirmation.cancelled()
                }
                PillButton {
                    objectName: "confirmDeleteButton"
                    text: confirmation.deleted ? "Remove" : "Delete"
                    primary: true
                    onClicked: confirmation.confirmed()
                }
            }
        }
    }

    // A pill that takes a tap: brand purple with white text for the main choice, brand purple
    // text on a faint outline for the other.
    component PillButton: MouseArea {
        id: button

        property string text
        property bool primary: false

        width: label.implicitWidth + 36
        height: 36
        cursorShape: Qt.PointingHandCursor

        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: button.primary ? (button.pressed ? Qt.darker(Style.brandPurple, 1.2) : Style.brandPurple) : (button.pressed ? "#2e7d5dec" : "transparent")
            border.width: button.primary ? 0 : 1
            border.color: "#667d5dec"
        }
        Text {
            id: label
            anchors.centerIn: parent
            text: button.text
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 13
            font.weight: Font.Medium
            color: button.primary ? "white" : Style.brandPurple
        }
    }
}
