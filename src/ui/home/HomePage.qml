// SPDX-License-Identifier: MIT
// No `pragma ComponentBehavior: Bound`: the Loaders below would refuse the bound components in Qt 6.4.
import QtQuick
import Velmo.Common
import Velmo.Chrome
import Velmo.Home

// The one screen: the pulsing emblem that takes files (dropped anywhere on the window, or picked
// after a tap), the status bubble, the progress of a share, the link with its copy and QR cards,
// the QR overlay and the toasts. Every size follows the window; every change of the share state
// shows through bindings within one frame.
Item {
    id: page
    objectName: "homePage"

    // What the screen mirrors and the runs it starts: the view's one FileNotifier.
    property FileNotifier notifier: FileNotifier
    readonly property ShareState share: notifier.state

    // The screen's own state.
    property bool isDragging: false
    property bool isHovering: false
    property bool isGlowing: true
    property bool showQr: false

    // The pulse: t runs linearly from 0 to 1 in 1500 ms and starts again; animationValue follows it
    // from 0.4 to 1.0 on the ease-out curve.
    property real t: controller.t
    property real animationValue: controller.value

    // Boxes animate their changes only once the window has shown its first frame; they start where
    // the first layout at the window's size puts them (the screen's size arrives after it is made).
    property bool ready: false
    // A moment after the first frame: what the screen does not show yet may load now.
    property bool started: false

    readonly property bool windowsOrMacOS: Platform.isWindowsOrMacOS
    // Emblem and glow disc side; both come from the width.
    readonly property real d: windowsOrMacOS ? width / 4.8 : 0.4 * width
    readonly property real tapSide: width / 4.8
    readonly property real bubbleFactor: windowsOrMacOS ? (isGlowing ? 3.0 : 3.2) : (isGlowing ? 1.6 : 1.7)
    readonly property real bubbleMargin: width / bubbleFactor
    readonly property real rowWidth: width * (windowsOrMacOS ? 0.25 : 0.4)
    readonly property real qrBoxSide: windowsOrMacOS ? width / 2.4 : 0.8 * width
    readonly property real qrCodeSide: windowsOrMacOS ? width / 2.6 : 0.7 * width

    readonly property bool busy: share.zipping || share.loading
    readonly property string statusText: share.zipping ? "Processing." : share.loading ? "Uploading." : windowsOrMacOS ? "Drop files to start." : "Tap to share files."
    readonly property string emblem: (isDragging || isHovering) ? "drop" : share.hasLink ? "done" : "logo"
    readonly property bool qrShown: showQr && share.hasLink
    // What becomes of the share on screen: when its link stops working, and for how long others can use it.
    readonly property string deletion: share.expires ? " If Velmo is closed then, it deletes the file when it next starts." : ""
    readonly property string noticeText: share.hasLink && share.sealed ? "Sealed: only someone with this whole link can open it." + (share.expires ? " The link stops working in " + share.lifetimeWords + "." + deletion : "") : share.privateRepository ? "This repository is private: its links stop working for others within minutes." + (share.hasLink && share.expires ? " Velmo deletes the file in " + share.lifetimeWords + "." : "") : !share.hasLink ? "Files are uploaded to your GitHub repository. Anyone with the link can download them." : share.expires ? "The link stops working in " + share.lifetimeWords + "." + deletion : "The link works until you delete it."

    function toggleQr() {
        showQr = !showQr;
    }

    onTChanged: {
        if (t >= 0.7)
            isGlowing = false;
        else if (t <= 0.1)
            isGlowing = true;
    }

    HomeActions {
        id: actions
    }

    PulseClock {
        id: controller
        objectName: "pulse"
        // Nothing animates that nobody can see: a hidden or minimised window holds the pulse, and
        // it picks up where the clock says when the window shows again.
        running: page.Window.visibility !== Window.Hidden && page.Window.visibility !== Window.Minimized
    }

    Component.onCompleted: actions.start(toastLayer)

    // A moment after the first frame, not within it: that frame's work is done and shown first.
    Timer {
        id: startedTimer
        interval: 200
        onTriggered: page.started = true
    }
    Connections {
        target: page.Window.window
        enabled: !page.ready
        function onFrameSwapped() {
            page.ready = true;
            startedTimer.start();
        }
    }

    Connections {
        target: page.notifier
        function onFailed(reason) {
            actions.showFailure(reason, "error");
        }
        function onCancelled() {
            actions.showCancelled("close");
        }
    }

    // Escape stops every share of the window still at work, as the share row's close button does.
    Shortcut {
        sequence: "Esc"
        enabled: page.busy
        onActivated: page.notifier.cancel()
    }

    // Opaque over the whole page: nothing is drawn beneath it (the window's own colour is the brand
    // purple for any frame before it).
    BackgroundGradient {
        objectName: "background"
        anchors.fill: parent
    }

    RipplePainter {
        objectName: "ripple"
        anchors.centerIn: parent
        width: page.windowsOrMacOS ? page.width : 0.8 * page.width
        height: page.windowsOrMacOS ? page.height : 0.8 * page.height
        animationValue: page.animationValue
        coveredRadius: logo.coverRadius
    }

    // A transparent circle whose white shadow glows strongly or weakly with the pulse.
    GlowDisc {
        objectName: "glowDisc"
        anchors.centerIn: parent
        side: page.d
        glowing: page.isGlowing
        glides: page.ready
        coveredRadius: logo.coverRadius
        // A moment after the first frame, not within it.
        madeAhead: page.started
    }

    Item {
        id: emblem
        objectName: "emblem"
        anchors.centerIn: parent
        width: page.d
        height: page.d

        // The page stands at the window's corner.
        readonly property bool standsOnWholePixels: Number.isInteger(x) && Number.isInteger(y)

        DropIconCustomPainter {
            objectName: "dropIcon"
            anchors.fill: parent
            wholePixels: emblem.standsOnWholePixels
            visible: page.emblem === "drop"
        }
        // Each emblem sits on the same white disc, which hides the ripple and the glow beneath it.
        VelmoLogoCustomPainter {
            id: logo
            objectName: "logo"
            anchors.fill: parent
            wholePixels: emblem.standsOnWholePixels
            visible: page.emblem === "logo"
        }
        DoneIconCustomPainter {
            objectName: "doneIcon"
            anchors.fill: parent
            wholePixels: emblem.standsOnWholePixels
            visible: page.emblem === "done"
        }
    }

    // The box and its bottom margin are centred together, both bouncing on every change.
    Item {
        id: bubble
        objectName: "statusBubble"

        property real margin: page.bubbleMargin

        width: page.busy ? 160 : 220
        height: 55
        // Where the bounce puts the box; it is shown on the whole device pixel its picture is drawn
        // on anyway, so a step of the bounce that moves it less than that changes nothing on screen
        // and the window draws no frame for it.
        readonly property real exactY: (page.height - (height + margin)) / 2
        readonly property real pixel: 1 / Screen.devicePixelRatio

        x: (page.width - width) / 2
        y: Math.round(exactY / pixel) * pixel

        Behavior on width  {
            enabled: page.ready
            NumberAnimation {
                duration: 1500
                easing.type: Easing.OutElastic
                easing.amplitude: 1.0
                easing.period: Style.elasticPeriod
            }
        }
        Behavior on margin  {
            enabled: page.ready
            NumberAnimation {
                duration: 1500
                easing.type: Easing.OutElastic
                easing.amplitude: 1.0
                easing.period: Style.elasticPeriod
            }
        }

        TooltipCustomPainter {
            anchors.fill: parent
        }
        Text {
            objectName: "statusText"
            x: 0
            // Its glyphs stand on the device pixel row nearest their baseline, wherever the bounce
            // has the box: the text takes that row, and moves only when the row changes.
            y: Math.round((bubble.exactY + baselineOffset) / bubble.pixel) * bubble.pixel - baselineOffset - bubble.y
            width: parent.width
            height: parent.height - 6
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: page.statusText
            textFormat: Text.PlainText
            font.family: Theme.fontFamily
            font.pixelSize: 16
            font.weight: Font.Bold
            color: Style.brandPurple
        }
    }

    // The whole window takes drops, whatever lies over it.
    DropArea {
        objectName: "dropArea"
        anchors.fill: parent

        onEntered: page.isDragging = true
        onExited: page.isDragging = false
        onDropped: drop => {
            page.isDragging = false;
            drop.accept(Qt.CopyAction);
            page.notifier.getLinkFromDroppedFiles(drop.urls);
        }

        Rectangle {
            objectName: "dropTint"
            anchors.fill: parent
            color: page.isDragging ? Style.dropTint : Style.dropTintClear

            Behavior on color  {
                ColorAnimation {
                    duration: 300
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: Style.easeOut
                }
            }
        }

        // The rows sit low: nine tenths of the free height above them, one tenth below.
        Column {
            id: rows
            objectName: "rows"
            width: parent.width
            y: (page.height - height) * 0.9

            // Made in the background a moment after the first frame, or at once by a share that
            // comes first. By address, not by type: the row's files are read when it is first
            // made, not before the first frame. Its properties are bound once it is made, as a
            // loader that stops being asynchronous while it reads the files starts again without
            // the properties it was given.
            Loader {
                objectName: "shareRowLoader"
                anchors.horizontalCenter: parent.horizontalCenter
                active: page.started || page.share.loading
                asynchronous: !page.share.loading
                visible: page.share.loading
                source: "qrc:/Velmo/Home/ShareRow.qml"

                onLoaded: {
                    item.objectName = "shareRow";
                    item.fileName = Qt.binding(() => page.share.fileName);
                    item.rowWidth = Qt.binding(() => page.rowWidth);
                    item.progress = Qt.binding(() => page.share.progress);
                    item.cancelTapped.connect(() => page.notifier.cancel());
                }
            }
            // Made like the share row, for the first link.
            Loader {
                objectName: "linkRowLoader"
                anchors.horizontalCenter: parent.horizontalCenter
                active: page.started || page.share.hasLink
                asynchronous: !page.share.hasLink
                visible: page.share.hasLink
                source: "qrc:/Velmo/Home/LinkRow.qml"

                onLoaded: {
                    item.objectName = "linkRow";
                    item.link = Qt.binding(() => page.share.link);
                    item.maxWidth = Qt.binding(() => page.width - 32);
                    item.copyTapped.connect(() => actions.copyLink(page.share.hasLink ? page.share.link : "", "check"));
                    item.qrTapped.connect(() => page.toggleQr());
                }
            }
            Text {
                objectName: "notice"
                x: 32
                width: parent.width - 64
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                text: page.noticeText
                textFormat: Text.PlainText
                font.family: Theme.fontFamily
                font.pixelSize: page.windowsOrMacOS ? 10 : 12
                font.weight: Font.Normal
                font.letterSpacing: -0.1
                color: Style.noticeWhite
            }
            // Without it the history keeps a sealed share's link without its key, which opens nothing.
            Text {
                objectName: "keepSealedLink"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: page.share.hasLink && page.share.sealed
                text: page.share.sealedLinkKept ? "The history keeps this whole link." : "Keep this whole link in the history"
                font.family: Theme.fontFamily
                font.pixelSize: page.windowsOrMacOS ? 10 : 12
                font.underline: !page.share.sealedLinkKept
                color: Style.cardContent

                MouseArea {
                    anchors.fill: parent
                    enabled: !page.share.sealedLinkKept
                    cursorShape: Qt.PointingHandCursor
                    onClicked: page.notifier.keepSealedLink()
                }
            }
        }

        // Under the rows, in the room below them: the rows keep their place.
        LifetimePill {
            objectName: "lifetimePill"
            anchors.top: rows.bottom
            anchors.topMargin: 8
            anchors.horizontalCenter: parent.horizontalCenter
            notifier: page.notifier
        }
    }

    // In the lower left corner, away from the bubble, the rows and the corner buttons: the choice
    // for the shares to come.
    SealToggle {
        objectName: "sealToggle"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.leftMargin: 14
        anchors.bottomMargin: 14
        checked: page.share.sealNext
        onToggled: page.notifier.setSealed(!page.share.sealNext)
    }

    MouseArea {
        objectName: "tapSquare"
        anchors.centerIn: parent
        width: page.tapSide
        height: page.tapSide
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor

        onEntered: page.isHovering = true
        onExited: page.isHovering = false
        onClicked: page.notifier.getLinkFromFilePicker()
    }

    // Made like the share row, for the first tap on the QR card.
    Loader {
        objectName: "qrOverlayLoader"
        anchors.fill: parent
        active: page.started || page.qrShown
        asynchronous: !page.qrShown
        visible: page.qrShown
        source: "qrc:/Velmo/Common/QrOverlay.qml"

        onLoaded: {
            item.objectName = "qrOverlay";
            item.link = Qt.binding(() => page.share.link);
            item.boxSide = Qt.binding(() => page.qrBoxSide);
            item.codeSide = Qt.binding(() => page.qrCodeSide);
            item.glowing = Qt.binding(() => page.isGlowing);
            item.toggled.connect(() => page.toggleQr());
        }
    }

    // The title bar the program draws itself where the window is frameless (Windows).
    WindowTopBar {
        objectName: "topBar"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
    }

    ToastLayer {
        id: toastLayer
        objectName: "toastLayer"
        anchors.fill: parent
        preload: page.started
    }
}
