import QtQuick
import Brevant
import Vesmara.Platform

// A non-modal loading pill at the top centre of the screen: a spinner and,
// when either text is set, the heading (caption, bold) over the explanatory
// line (smaller caption, secondary), 4 points apart, padded 4 points above
// and below and 8 to the sides. Slides in from and out to the top edge with
// a spring (response 0.5 s, damping 1, double speed). Draws nothing else.
//
// For assistive technology it is an alert with its texts, in the tree
// while it is shown, so a screen reader says it as it comes. (It is
// invisible while it is away, which it is then in any case.)
Item {
    id: pill

    property AnimationNamespace namespace: null
    property var headerText: null
    property var bodyText: null
    property bool shown: true
    property bool glass: Platform.isAtLeast26
    property bool isTablet: Platform.isTablet

    readonly property bool hasHeader: headerText !== null && headerText !== undefined
    readonly property bool hasBody: bodyText !== null && bodyText !== undefined
    readonly property bool hasTexts: hasHeader || hasBody
    // 0 hidden (above the top edge, or faded out when handing over to
    // another view), 1 in place.
    property real presence: 0
    // How the pill comes and goes: sliding, or fading while its parts move
    // to or from another view.
    property bool slides: true
    readonly property bool settled: !presenceAnimation.running
    readonly property alias capsule: modifier

    opacity: slides ? (presence > 0 ? 1 : 0) : presence

    Accessible.role: Accessible.AlertMessage
    Accessible.name: hasHeader ? header.text : hasBody ? body.text : ""
    Accessible.description: hasHeader && hasBody ? body.text : ""
    Accessible.ignored: true
    visible: false
    onPresenceChanged: if (presence === 0 && !shown) visible = false

    Behavior on presence {
        NumberAnimation { id: presenceAnimation; duration: Kit.pillDuration; easing: Kit.pillEasing }
    }

    property var _partner: null
    onShownChanged: pill._changeShown()
    Component.onCompleted: if (shown) _changeShown()

    function _changeShown() {
        if (shown) {
            // Into the tree first, then shown: its appearance is what is read.
            pill.Accessible.ignored = false
            pill.visible = true
            const previous = namespace ? namespace.activeView : null
            _partner = previous && previous !== pill && previous.presence > 0 ? previous : null
            if (namespace)
                namespace.activeView = pill
            slides = _partner === null
            presence = 1
            Qt.callLater(pill._arrive)
        } else {
            pill.Accessible.ignored = true
            slides = true
            presence = 0
            Qt.callLater(pill._depart)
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
        if (!partner || partner === pill || !partner.shown)
            return
        // Handing over: fade in place while the parts move to the partner.
        slides = false
        layOut()
        partner.layOut()
        for (let i = 0; i < matches.length; ++i)
            matches[i].departTo(partner.matchedFrame(matches[i].matchId))
    }

    function layOut() {
        texts.forceLayout()
        row.forceLayout()
    }

    function matchedFrame(matchId) {
        const item = matchedItem(matchId)
        if (!item)
            return null
        // While a part moves, its place is the frame it moves to or from.
        for (let i = 0; i < matches.length; ++i)
            if (matches[i].matchId === matchId && matches[i].active)
                return matches[i].ownFrame
        // Measured where the pill rests, whatever its slide.
        const frame = windowMatch.sceneFrame(item)
        return Qt.rect(frame.x, frame.y - slide.y, frame.width, frame.height)
    }

    function matchedItem(matchId) {
        switch (matchId) {
        case "LoadingWindow": return modifier.background
        case "LoadingProgressIndicator": return spinner
        case "LoadingProgressHeader": return hasHeader ? header : null
        case "LoadingProgressText": return hasBody ? body : null
        }
        return null
    }

    readonly property list<MatchedGeometry> matches: [
        MatchedGeometry { id: windowMatch; matchId: "LoadingWindow"; target: modifier.background; duration: Kit.pillDuration; easing: Kit.pillEasing },
        MatchedGeometry { id: spinnerMatch; matchId: "LoadingProgressIndicator"; target: spinner; duration: Kit.pillDuration; easing: Kit.pillEasing },
        MatchedGeometry { id: headerMatch; matchId: "LoadingProgressHeader"; target: header; duration: Kit.pillDuration; easing: Kit.pillEasing },
        MatchedGeometry { id: bodyMatch; matchId: "LoadingProgressText"; target: body; duration: Kit.pillDuration; easing: Kit.pillEasing }
    ]

    LoadingPillGlassModifier {
        id: modifier
        objectName: "pill"
        glass: pill.glass
        isTablet: pill.isTablet
        windowMatch: windowMatch
        anchors.horizontalCenter: parent.horizontalCenter
        transform: Translate {
            id: slide
            y: pill.slides ? -(1 - pill.presence) * (modifier.height + 8) : 0
        }

        Row {
            id: row
            objectName: "row"
            spacing: 4
            topPadding: 4
            bottomPadding: 4
            leftPadding: 8
            rightPadding: 8

            ActivityIndicator {
                id: spinner
                objectName: "spinner"
                anchors.verticalCenter: parent.verticalCenter
                size: 18
                running: pill.presence > 0
                transform: [spinnerMatch.scale, spinnerMatch.translate]
            }
            Column {
                id: texts
                objectName: "texts"
                visible: pill.hasTexts
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    id: header
                    objectName: "header"
                    visible: pill.hasHeader
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: pill.hasHeader ? Strings.text(pill.headerText) : ""
                    font: Fonts.make(Fonts.captionSize, Font.Bold)
                    color: Colors.label
                    transform: [headerMatch.scale, headerMatch.translate]
                }
                Text {
                    id: body
                    objectName: "body"
                    visible: pill.hasBody
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: pill.hasBody ? Strings.text(pill.bodyText) : ""
                    font: Fonts.caption2
                    color: Colors.secondaryLabel
                    transform: [bodyMatch.scale, bodyMatch.translate]
                }
            }
        }
    }
}
