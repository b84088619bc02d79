// SPDX-License-Identifier: MIT
// No `pragma ComponentBehavior: Bound`: the Loaders below would refuse the bound components in Qt 6.4.
import QtQuick
import QtQuick.Controls
import Velmo.Common
import Velmo.Chrome
import Velmo.History

// The history page: every share kept, newest first, on the home screen's gradient, each with its
// copy, QR and delete buttons; a search field narrows the list by name. Loaded with its controls
// only when it is first asked for.
Item {
    id: page
    objectName: "historyPage"

    // The share whose QR code is shown, and the one whose delete waits for a confirmation.
    property string qrLink: ""
    // By key, not by row: a share that finishes meanwhile moves the rows down.
    property string confirmingKey: ""
    property var confirming: ({})

    readonly property bool windowsOrMacOS: Platform.isWindowsOrMacOS
    // The QR overlay's sizes, as on the home screen.
    readonly property real qrBoxSide: windowsOrMacOS ? width / 2.4 : 0.8 * width
    readonly property real qrCodeSide: windowsOrMacOS ? width / 2.6 : 0.7 * width

    function askToDelete(key, name, repository, isAsset, deleted) {
        confirming = {
            "name": name,
            "repository": repository,
            "isAsset": isAsset,
            "deleted": deleted
        };
        confirmingKey = key;
    }

    HistoryListModel {
        id: history
        objectName: "historyModel"
    }
    HistorySearchModel {
        id: shares
        sourceModel: history
        searchText: searchField.text
    }
    HistoryActions {
        id: actions
    }
    Component.onCompleted: actions.bindToasts(toastLayer)

    Rectangle {
        anchors.fill: parent
        color: Style.brandPurple
    }
    BackgroundGradient {
        anchors.fill: parent
    }

    Column {
        id: header
        x: list.x
        y: topBar.height + 16
        width: list.width
        spacing: 12

        Row {
            spacing: 8

            MouseArea {
                objectName: "backButton"
                width: 32
                height: 32
                cursorShape: Qt.PointingHandCursor
                onClicked: Navigation.open(Navigation.Home)

                Text {
                    anchors.centerIn: parent
                    // Material Icons "arrow_back"
                    text: "\ue5c4"
                    font.family: Theme.iconFontFamily
                    font.pixelSize: 22
                    color: "white"
                }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "History"
                font.family: Theme.fontFamily
                font.pixelSize: 18
                font.weight: Font.Bold
                color: "white"
            }
        }

        TextField {
            id: searchField
            objectName: "searchField"
            width: parent.width
            leftPadding: 40
            placeholderText: "Search by name"
            placeholderTextColor: Style.noticeWhite
            color: "white"
            selectionColor: Style.cardContent
            font.family: Theme.fontFamily
            font.pixelSize: 13
            background: Card {
                implicitHeight: 40
                radius: 6

                Text {
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    // Material Icons "search"
                    text: "\ue8b6"
                    font.family: Theme.iconFontFamily
                    font.pixelSize: 18
                    color: Style.cardContent
                }
            }
        }
    }

    ListView {
        id: list
        objectName: "historyList"
        x: Math.max(24, (page.width - width) / 2)
        y: header.y + header.height + 12
        width: Math.min(page.width - 48, 640)
        height: page.height - y
        model: shares
        spacing: 8
        clip: true
        reuseItems: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
        }

        delegate: HistoryRow {
            width: ListView.view.width
            onCopyTapped: actions.copyLink(link, "check")
            onQrTapped: page.qrLink = link
            onDeleteTapped: page.askToDelete(key, name, repository, isAsset, deleted)
        }
        footer: Item {
            width: 1
            height: 16
        }
    }

    Text {
        objectName: "emptyText"
        anchors.centerIn: list
        visible: shares.count === 0
        text: history.count === 0 ? "Nothing shared yet: the links of your shares will be listed here." : "No share matches \u201c" + searchField.text + "\u201d."
        textFormat: Text.PlainText
        width: list.width
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        font.family: Theme.fontFamily
        font.pixelSize: 12
        color: Style.cardContent
    }

    Loader {
        objectName: "qrOverlayLoader"
        anchors.fill: parent
        active: page.qrLink !== ""

        sourceComponent: QrOverlay {
            objectName: "qrOverlay"
            link: page.qrLink
            boxSide: page.qrBoxSide
            codeSide: page.qrCodeSide
            glowing: true
            onToggled: page.qrLink = ""
        }
    }

    Loader {
        objectName: "confirmationLoader"
        anchors.fill: parent
        active: page.confirmingKey !== ""

        sourceComponent: DeleteConfirmation {
            objectName: "deleteConfirmation"
            name: page.confirming.name
            repository: page.confirming.repository
            isAsset: page.confirming.isAsset
            deleted: page.confirming.deleted
            onCancelled: page.confirmingKey = ""
            onConfirmed: {
                history.remove(page.confirmingKey);
                page.confirmingKey = "";
            }
        }
    }

    WindowTopBar {
        id: topBar
        objectName: "historyTopBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
    }

    ToastLayer {
        id: toastLayer
        objectName: "historyToastLayer"
        anchors.fill: parent
        preload: true
    }
}
