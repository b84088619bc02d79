// SPDX-License-Identifier: MIT
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmo.Common
import Velmo.Chrome
import Velmo.Setup

// The setup page: the token, the owner and the repository that Velmo shares through, checked
// against GitHub and saved into the settings file, on the home screen's gradient in a white card.
// It shows why the settings cannot work yet, when they cannot, and never shows a saved token.
Item {
    id: page
    objectName: "setupPage"

    property bool showToken: false
    readonly property var problems: Navigation.settingsProblems

    function afterSave(problems) {
        tokenField.text = "";
        page.showToken = false;
        Navigation.setSettingsProblems(problems);
    }

    SetupForm {
        id: form
        onSaved: problems => page.afterSave(problems)
        // Once what the save had to do with GitHub has gone well.
        onFinished: Navigation.open(Navigation.Home)
    }

    Rectangle {
        anchors.fill: parent
        color: Style.brandPurple
    }
    BackgroundGradient {
        anchors.fill: parent
    }

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.topMargin: topBar.height
        contentWidth: width
        contentHeight: Math.max(height, content.height + 48)
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Column {
            id: content
            width: Math.min(flick.width - 48, 560)
            x: (flick.width - width) / 2
            y: Math.max(24, (flick.height - height) / 2)
            spacing: 14

            Text {
                objectName: "setupTitle"
                width: parent.width
                text: "Connect Velmo to your GitHub repository"
                font.family: Theme.fontFamily
                font.pixelSize: 18
                font.weight: Font.Bold
                color: "white"
                wrapMode: Text.Wrap
            }

            Pane {
                id: card
                width: parent.width
                padding: 20
                font.family: Theme.fontFamily
                font.pixelSize: 13
                Material.theme: Material.Light
                Material.accent: Style.brandPurple
                Material.primary: Style.brandPurple

                background: Rectangle {
                    color: "white"
                    radius: 16
                }

                Column {
                    width: card.availableWidth
                    spacing: 8

                    Text {
                        objectName: "settingsProblems"
                        width: parent.width
                        visible: page.problems.length > 0
                        text: page.problems.join("\n")
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        color: "#c62828"
                    }

                    Text {
                        objectName: "tokenHint"
                        width: parent.width
                        // Markup of the program's own words alone: nothing from outside joins it.
                        textFormat: Text.StyledText
                        wrapMode: Text.Wrap
                        text: "Make a fine-grained token for that one repository, with \u201cContents: read and write\u201d: " + "<a href=\"https://github.com/settings/personal-access-tokens/new\">github.com/settings/personal-access-tokens</a>"
                        linkColor: Style.brandPurple
                        font.family: Theme.fontFamily
                        font.pixelSize: 12
                        color: "#424242"
                        onLinkActivated: link => Qt.openUrlExternally(link)

                        HoverHandler {
                            cursorShape: parent.hoveredLink !== "" ? Qt.PointingHandCursor : Qt.ArrowCursor
                        }
                    }

                    FieldLabel {
                        text: "Token"
                    }
                    Row {
                        width: parent.width

                        TextField {
                            id: tokenField
                            objectName: "tokenField"
                            width: parent.width - showButton.width
                            echoMode: page.showToken ? TextInput.Normal : TextInput.Password
                            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                            placeholderText: form.hasSavedToken ? "Saved \u2013 type a new one to replace it" : "github_pat_\u2026"
                        }
                        ToolButton {
                            id: showButton
                            objectName: "showTokenButton"
                            anchors.verticalCenter: tokenField.verticalCenter
                            text: page.showToken ? "\ue8f5" : "\ue8f4"
                            font.family: Theme.iconFontFamily
                            font.pixelSize: 20
                            Material.foreground: "#757575"
                            onClicked: page.showToken = !page.showToken

                            HoverHandler {
                                cursorShape: Qt.PointingHandCursor
                            }
                        }
                    }

                    Row {
                        width: parent.width
                        spacing: 16

                        Column {
                            width: (parent.width - parent.spacing) / 2
                            spacing: 2
                            FieldLabel {
                                text: "Owner"
                            }
                            TextField {
                                id: ownerField
                                objectName: "ownerField"
                                width: parent.width
                                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                                placeholderText: "user or organisation"
                                Component.onCompleted: text = form.savedOwner
                            }
                        }
                        Column {
                            width: (parent.width - parent.spacing) / 2
                            spacing: 2
                            FieldLabel {
                                text: "Repository"
                            }
                            TextField {
                                id: repoField
                                objectName: "repoField"
                                width: parent.width
                                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                                placeholderText: "name"
                                Component.onCompleted: text = form.savedRepo
                            }
                        }
                    }

                    Row {
                        width: parent.width
                        spacing: 16

                        Column {
                            id: lifetimeColumn
                            width: (parent.width - parent.spacing) / 2
                            spacing: 2
                            FieldLabel {
                                text: "Delete shares after"
                            }
                            TextField {
                                id: lifetimeField
                                objectName: "lifetimeField"
                                width: parent.width
                                inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                                placeholderText: "15h"
                                Component.onCompleted: text = form.savedLifetime
                            }
                        }
                        Text {
                            objectName: "lifetimeHint"
                            width: (parent.width - parent.spacing) / 2
                            anchors.bottom: lifetimeColumn.bottom
                            anchors.bottomMargin: 10
                            text: "Minutes, hours or days (30m, 15h, 7d), up to 365d, or never. Velmo deletes each share then, or when it next starts."
                            wrapMode: Text.Wrap
                            font.family: Theme.fontFamily
                            font.pixelSize: 11
                            color: "#757575"
                        }
                    }

                    Column {
                        width: parent.width
                        spacing: 0

                        CheckBox {
                            id: expiryBox
                            objectName: "expiryWorkflowBox"
                            x: -leftPadding
                            text: "Delete expired shares even while Velmo is closed"
                            checked: form.expiryWorkflow
                            onToggled: form.expiryWorkflow = checked

                            // Drawn here with the icon font: the style's own box is a picture that
                            // Qt Quick's image cache keeps past the engine's end.
                            indicator: Rectangle {
                                objectName: "expiryWorkflowTick"
                                implicitWidth: 18
                                implicitHeight: 18
                                x: expiryBox.leftPadding
                                y: expiryBox.topPadding + (expiryBox.availableHeight - height) / 2
                                radius: 2
                                color: expiryBox.checked ? Style.brandPurple : "transparent"
                                border.width: expiryBox.checked ? 0 : 2
                                border.color: "#757575"

                                Text {
                                    anchors.centerIn: parent
                                    visible: expiryBox.checked
                                    text: "\ue5ca"
                                    font.family: Theme.iconFontFamily
                                    font.pixelSize: 16
                                    color: "white"
                                }
                            }

                            HoverHandler {
                                cursorShape: Qt.PointingHandCursor
                            }
                        }
                        Text {
                            objectName: "expiryWorkflowHint"
                            width: parent.width
                            wrapMode: Text.Wrap
                            text: "About every hour (GitHub starts such runs late at times), by a workflow Velmo puts into the repository: the token also needs \u201cWorkflows: read and write\u201d."
                            font.family: Theme.fontFamily
                            font.pixelSize: 11
                            color: "#757575"
                        }
                    }

                    Row {
                        objectName: "verdict"
                        width: parent.width
                        spacing: 8
                        visible: form.verdict !== ""

                        Text {
                            objectName: "verdictIcon"
                            readonly property var glyphs: ["", "\ue86c", "\ue002", "\ue000"]
                            visible: text !== ""
                            text: glyphs[form.verdictKind]
                            textFormat: Text.PlainText
                            font.family: Theme.iconFontFamily
                            font.pixelSize: 18
                            color: verdictText.color
                        }
                        Text {
                            id: verdictText
                            objectName: "verdictText"
                            readonly property var colors: ["#616161", "#2e7d32", "#a15c00", "#c62828"]
                            width: parent.width - 26
                            text: form.verdict
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font.family: Theme.fontFamily
                            font.pixelSize: 12
                            color: colors[form.verdictKind]
                        }
                    }

                    Item {
                        width: parent.width
                        height: buttons.height

                        Text {
                            objectName: "settingsPathText"
                            anchors.left: parent.left
                            anchors.right: buttons.left
                            anchors.rightMargin: 8
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Settings file: " + form.settingsPath
                            textFormat: Text.PlainText
                            elide: Text.ElideMiddle
                            font.family: Theme.fontFamily
                            font.pixelSize: 10
                            color: "#9e9e9e"
                        }
                        Row {
                            id: buttons
                            anchors.right: parent.right
                            spacing: 8

                            SetupButton {
                                objectName: "backButton"
                                visible: page.problems.length === 0
                                text: "Back"
                                onClicked: Navigation.open(Navigation.Home)
                            }
                            SetupButton {
                                objectName: "checkButton"
                                text: "Check"
                                enabled: !form.checking
                                onClicked: form.check(tokenField.text, ownerField.text, repoField.text)
                            }
                            SetupButton {
                                objectName: "saveButton"
                                text: "Save"
                                primary: true
                                enabled: !form.checking
                                onClicked: form.save(tokenField.text, ownerField.text, repoField.text, lifetimeField.text)
                            }
                        }
                    }
                }
            }
        }
    }

    WindowTopBar {
        id: topBar
        objectName: "setupTopBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
    }

    // The small grey title over each field.
    component FieldLabel: Text {
        font.family: Theme.fontFamily
        font.pixelSize: 11
        font.weight: Font.Medium
        color: "#757575"
    }
}
