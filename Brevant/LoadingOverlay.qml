import QtQuick
import Brevant
import Vesmara.Platform

// A modal loading overlay: the whole screen dimmed with black at 70 %, and
// centred on it a card (at most 350 points wide, 32 points clear of the
// edges) holding the heading and the explanatory line over a spinner, or
// over a progress bar when progress is set. Fades in and out with a spring
// (response 0.5 s, damping 0.85, double speed).
//
// headerText and bodyText are localization keys of the main bundle (null to
// leave a text out); progress is a number from 0 to 1, or null for an
// indeterminate spinner. Views sharing a namespace hand their parts over
// when one replaces the other.
Item {
    id: overlay

    property AnimationNamespace namespace: null
    property var headerText: null
    property var bodyText: null
    property var progress: null
    property bool shown: true
    property bool glass: Platform.isAtLeast26

    readonly property bool hasHeader: headerText !== null && headerText !== undefined
    readonly property bool hasBody: bodyText !== null && bodyText !== undefined
    readonly property bool hasTexts: hasHeader || hasBody
    readonly property bool isDeterminate: progress !== null && progress !== undefined
    readonly property real cardMaximumWidth: 350
    readonly property real screenMargin: 32
    readonly property real cardPadding: 16
    // 0 hidden, 1 fully shown.
    property real presence: 0
    readonly property bool settled: !presenceAnimation.running
    readonly property alias card: card

    opacity: presence
    // Lets taps reach the content only while hidden.
    enabled: shown

    Behavior on presence {
        NumberAnimation { id: presenceAnimation; duration: Kit.overlayDuration; easing: Kit.overlayEasing }
    }

    property var _partner: null
    onShownChanged: overlay._changeShown()
    Component.onCompleted: if (shown) _changeShown()

    function _changeShown() {
        if (shown) {
            const previous = namespace ? namespace.activeView : null
            _partner = previous && previous !== overlay && previous.presence > 0 ? previous : null
            if (namespace)
                namespace.activeView = overlay
            presence = 1
            Qt.callLater(overlay._arrive)
        } else {
            presence = 0
            Qt.callLater(overlay._depart)
        }
    }

    function _arrive() {
        if (!shown || !_partner)
            return
        layOut()
        _partner.layOut()
        for (let i = 0; i < matches.length; ++i)
            matches[i].arriveFrom(_partner.matchedFrame(matches[i].matchId))
        _partner = null
    }

    function _depart() {
        if (shown)
            return
        const partner = namespace ? namespace.activeView : null
        if (!partner || partner === overlay || !partner.shown)
            return
        layOut()
        partner.layOut()
        for (let i = 0; i < matches.length; ++i)
            matches[i].departTo(partner.matchedFrame(matches[i].matchId))
    }

    // Finishes pending layout so frames can be measured.
    function layOut() {
        texts.forceLayout()
        stack.forceLayout()
    }

    // The scene frame of a matched part, or null when this view does not show it.
    function matchedFrame(matchId) {
        const item = matchedItem(matchId)
        if (!item)
            return null
        // While a part moves, its place is the frame it moves to or from.
        for (let i = 0; i < matches.length; ++i)
            if (matches[i].matchId === matchId && matches[i].active)
                return matches[i].ownFrame
        return windowMatch.sceneFrame(item)
    }

    function matchedItem(matchId) {
        switch (matchId) {
        case "LoadingWindow": return card.background
        case "LoadingProgressIndicator": return isDeterminate ? null : spinner
        case "LoadingProgressHeader": return hasHeader ? header : null
        case "LoadingProgressText": return hasBody ? body : null
        }
        return null
    }

    readonly property list<MatchedGeometry> matches: [
        MatchedGeometry { id: windowMatch; matchId: "LoadingWindow"; target: card.background; duration: Kit.overlayDuration; easing: Kit.overlayEasing },
        MatchedGeometry { id: spinnerMatch; matchId: "LoadingProgressIndicator"; target: spinner; duration: Kit.overlayDuration; easing: Kit.overlayEasing },
        MatchedGeometry { id: headerMatch; matchId: "LoadingProgressHeader"; target: header; duration: Kit.overlayDuration; easing: Kit.overlayEasing },
        MatchedGeometry { id: bodyMatch; matchId: "LoadingProgressText"; target: body; duration: Kit.overlayDuration; easing: Kit.overlayEasing }
    ]

    Rectangle {
        objectName: "dimming"
        anchors.fill: parent
        color: "#000000"
        opacity: 0.7
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
    }

    LoadingOverlayGlassModifier {
        id: card
        objectName: "card"
        glass: overlay.glass
        windowMatch: windowMatch
        anchors.centerIn: parent
        width: Math.max(0, Math.min(overlay.cardMaximumWidth, overlay.width - 2 * overlay.screenMargin))
        height: Math.min(stack.implicitHeight + 2 * overlay.cardPadding, overlay.height - 2 * overlay.screenMargin)

        Column {
            id: stack
            x: overlay.cardPadding
            y: overlay.cardPadding
            width: card.width - 2 * overlay.cardPadding
            spacing: 12

            Column {
                id: texts
                objectName: "texts"
                visible: overlay.hasTexts
                width: parent.width
                spacing: 6
                Text {
                    id: header
                    objectName: "header"
                    visible: overlay.hasHeader
                    width: parent.width
                    text: overlay.hasHeader ? Strings.text(overlay.headerText) : ""
                    font: Fonts.headline
                    color: Colors.label
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    transform: [headerMatch.scale, headerMatch.translate]
                }
                Text {
                    id: body
                    objectName: "body"
                    visible: overlay.hasBody
                    width: parent.width
                    text: overlay.hasBody ? Strings.text(overlay.bodyText) : ""
                    font: Fonts.body
                    color: Colors.secondaryLabel
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    transform: [bodyMatch.scale, bodyMatch.translate]
                }
            }
            Item {
                width: parent.width
                height: overlay.isDeterminate ? bar.implicitHeight + 8 : spinner.implicitHeight
                ActivityIndicator {
                    id: spinner
                    objectName: "spinner"
                    visible: !overlay.isDeterminate
                    running: visible && overlay.presence > 0
                    anchors.horizontalCenter: parent.horizontalCenter
                    transform: [spinnerMatch.scale, spinnerMatch.translate]
                }
                LinearProgressView {
                    id: bar
                    objectName: "progressBar"
                    visible: overlay.isDeterminate
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width
                    value: overlay.isDeterminate ? overlay.progress : 0
                }
            }
        }
    }
}
