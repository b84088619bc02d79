// SPDX-License-Identifier: MIT
pragma Singleton
import QtQuick

// The colours and motion curves the screens share, so a change of look is made in one place.
// A rule of every screen: a Text whose text is not only the program's own words (a string literal,
// or literals chosen by a condition) sets `textFormat: Text.PlainText`. File names, links, settings
// and servers' words are shown as they are, never read as markup that would restyle them, fake
// another address or fetch an image; tst_outside_text checks every QML file for it.
QtObject {
    // The brand purple: the window, the status text, the QR card.
    readonly property color brandPurple: "#7d5dec"
    // The translucent cards of the rows: white at 12 % over the gradient, a faint white edge.
    readonly property color cardFill: "#1fffffff"
    readonly property color cardBorder: "#0dffffff"
    // Text and glyphs on a card.
    readonly property color cardContent: "#ccffffff"
    // What no longer works (an expired share's name and link) on a card: white at 45 %.
    readonly property color goneContent: "#73ffffff"
    // Why something failed, on the gradient: a light red that stays readable on the purple.
    readonly property color problemText: "#ffcdd2"
    // The notice under the rows: white at 20 %.
    readonly property color noticeWhite: "#33ffffff"
    // The blue that tints the window while files are dragged over it, and the same blue faded out,
    // so the tint fades in its own hue.
    readonly property color dropTint: "#332196f3"
    readonly property color dropTintClear: "#002196f3"

    // The CSS timing curves, for Easing.BezierSpline: ease-out and ease-in.
    readonly property var easeOut: [0, 0, 0.58, 1, 1, 1]
    readonly property var easeIn: [0.42, 0, 1, 1, 1, 1]
    // Elastic-out (Easing.OutElastic, amplitude 1): the bounce of the status bubble.
    readonly property real elasticPeriod: 0.4
}
