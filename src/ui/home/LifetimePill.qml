// SPDX-License-Identifier: MIT
import QtQuick
import Velmo.Common
import Velmo.Home

// How long the next share stays before Velmo deletes it: a small pill of choices on the rows' card
// look, the chosen one filled white. Until the person picks one, the settings' lifetime is chosen;
// a pick lasts as long as the window. Tab reaches it, the arrow keys move the choice.
Item {
    id: pill

    required property FileNotifier notifier

    readonly property string chosen: notifier.lifetime !== "" ? notifier.lifetime : choices.settingValue
    readonly property int chosenIndex: choices.values.indexOf(chosen)

    function choose(at) {
        if (at >= 0 && at < choices.values.length)
            notifier.lifetime = choices.values[at];
    }

    implicitWidth: content.width
    implicitHeight: 24
    activeFocusOnTab: true
    Keys.onLeftPressed: choose(chosenIndex - 1)
    Keys.onRightPressed: choose(chosenIndex + 1)

    LifetimeChoices {
        id: choices
    }

    Row {
        id: content
        height: parent.height
        spacing: 8

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Delete after"
            font.family: Theme.fontFamily
            font.pixelSize: 10
            color: Style.cardContent
        }

        Card {
            objectName: "lifetimeChoices"
            width: segments.width + 4
            height: parent.height
            radius: height / 2
            border.color: pill.activeFocus ? "white" : Style.cardBorder

            Row {
                id: segments
                x: 2
                anchors.verticalCenter: parent.verticalCenter

                Repeater {
                    model: choices.labels

                    delegate: MouseArea {
                        id: segment

                        required property int index
                        required property string modelData
                        readonly property bool chosen: index === pill.chosenIndex

                        objectName: "lifetimeChoice" + index
                        width: label.implicitWidth + 16
                        height: 20
                        cursorShape: Qt.PointingHandCursor
                        onClicked: pill.choose(index)

                        Rectangle {
                            anchors.fill: parent
                            radius: height / 2
                            color: "white"
                            visible: segment.chosen
                        }
                        Text {
                            id: label
                            anchors.centerIn: parent
                            text: segment.modelData
                            textFormat: Text.PlainText
                            font.family: Theme.fontFamily
                            font.pixelSize: 10
                            font.weight: segment.chosen ? Font.Medium : Font.Normal
                            color: segment.chosen ? Style.brandPurple : Style.cardContent
                        }
                    }
                }
            }
        }
    }
}
