import QtQuick
import QtTest
import Vesmara.Platform
import Brevant

Item {
    id: root
    width: 390
    height: 700

    Component { id: overlayComponent; LoadingOverlay { anchors.fill: parent } }
    Component { id: pillComponent; LoadingPill { anchors.fill: parent } }
    Component { id: matchComponent; MatchedGeometry { duration: 1000 } }
    Item { id: part; x: 10; y: 20; width: 100; height: 40 }
    Component {
        id: alertComponent
        ProgressAlertModifier {
            anchors.fill: parent
            Rectangle { anchors.fill: parent; color: "white" }
        }
    }

    function findChild(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findChild(item.children[i], name)
            if (found)
                return found
        }
        return null
    }

    TestCase {
        name: "Loading"
        when: windowShown

        function test_withoutTextsOnlyTheIndicatorShows_data() {
            return [{ tag: "overlay", component: overlayComponent }, { tag: "pill", component: pillComponent }]
        }
        function test_withoutTextsOnlyTheIndicatorShows(data) {
            const view = createTemporaryObject(data.component, root)
            tryCompare(view, "presence", 1)
            verify(!findChild(view, "texts").visible)
            verify(findChild(view, "spinner").visible)
            verify(view.matchedItem("LoadingProgressHeader") === null)
            verify(view.matchedItem("LoadingProgressText") === null)
            verify(view.matchedItem("LoadingProgressIndicator") !== null)
        }

        function test_textsAreLookedUpAndMissingKeysShowThemselves_data() {
            return [{ tag: "overlay", component: overlayComponent }, { tag: "pill", component: pillComponent }]
        }
        function test_textsAreLookedUpAndMissingKeysShowThemselves(data) {
            const view = createTemporaryObject(data.component, root, { headerText: "Loading.Header", bodyText: "No.Entry" })
            compare(findChild(view, "header").text, "Loading Presets")
            compare(findChild(view, "body").text, "No.Entry")
            view.bodyText = null
            verify(!findChild(view, "body").visible)
            verify(findChild(view, "header").visible)
        }

        function test_progressReplacesTheSpinnerByAHalfFilledBar() {
            const overlay = createTemporaryObject(overlayComponent, root)
            const spinner = findChild(overlay, "spinner")
            const bar = findChild(overlay, "progressBar")
            verify(spinner.visible)
            verify(!bar.visible)
            overlay.progress = 0.5
            verify(!spinner.visible)
            verify(bar.visible)
            compare(bar.value, 0.5)
            compare(bar.fraction, 0.5)
            compare(bar.width, overlay.card.width - 2 * overlay.cardPadding)
        }

        function test_cardSizeAndDimming() {
            const overlay = createTemporaryObject(overlayComponent, root, { headerText: "Loading.Header" })
            root.width = 600
            compare(overlay.card.width, 350, "at most 350 points wide")
            root.width = 300
            compare(overlay.card.width, 300 - 64, "32 points clear of each edge")
            verify(overlay.card.height <= root.height - 64)
            root.width = 390
            compare(findChild(overlay, "dimming").opacity, 0.7)
            compare(findChild(overlay, "dimming").color, Qt.color("black"))
        }

        function test_backgroundsFollowTheSystemVersion_data() {
            return [
                { tag: "glass", glass: true, cardRadius: 20 },
                { tag: "before glass", glass: false, cardRadius: 16 }
            ]
        }
        function test_backgroundsFollowTheSystemVersion(data) {
            const overlay = createTemporaryObject(overlayComponent, root, { glass: data.glass })
            compare(overlay.card.cornerRadius, data.cardRadius)
            const pill = createTemporaryObject(pillComponent, root, { glass: data.glass })
            compare(pill.capsule.topPadding, 8)
            compare(pill.capsule.sidePadding, 8)
            pill.isTablet = true
            compare(pill.capsule.topPadding, 64)
        }

        function test_theSystemVersionPicksTheBackgroundByDefault() {
            // The test runs on version 18.5.
            const overlay = createTemporaryObject(overlayComponent, root)
            verify(!overlay.glass)
        }

        function test_alertShowsNothingThenOverlayThenPill() {
            const alert = createTemporaryObject(alertComponent, root, { headerText: "Loading.Header", bodyText: "Loading.Body" })
            compare(alert.overlay.presence, 0)
            compare(alert.pill.presence, 0)
            verify(!alert.overlay.enabled, "taps reach the content")

            alert.isShowing = true
            tryCompare(alert.overlay, "presence", 1)
            compare(alert.pill.presence, 0)
            verify(alert.progressAlertNamespace.activeView === alert.overlay)

            // Switching to the pill while shown hands the card's parts over.
            const cardHeader = alert.overlay.matchedFrame("LoadingProgressHeader")
            alert.isModal = false
            const header = alert.pill.matchedItem("LoadingProgressHeader")
            const headerMatch = alert.pill.matches[2]
            compare(headerMatch.matchId, "LoadingProgressHeader")
            tryVerify(() => headerMatch.active)
            compare(headerMatch.otherFrame.y, cardHeader.y)
            verify(headerMatch.ownFrame.y < cardHeader.y, "the pill's header sits above the card's")
            const windowMatch = alert.pill.matches[0]
            verify(windowMatch.active)
            verify(!alert.pill.slides, "the pill comes in place of the card, not from the top edge")

            tryCompare(alert.overlay, "presence", 0)
            tryCompare(headerMatch, "progress", 1)
            tryVerify(() => !headerMatch.active)
            compare(alert.pill.presence, 1)
            verify(alert.progressAlertNamespace.activeView === alert.pill)

            alert.isShowing = false
            verify(alert.pill.slides, "hidden on its own, the pill slides away")
            tryCompare(alert.pill, "presence", 0)
        }

        function test_aMoveCanBeHeldPartOfTheWay() {
            const match = createTemporaryObject(matchComponent, root, { target: part })
            const other = Qt.rect(210, 420, 50, 20)
            verify(!match.holdAt(0.5), "no move under way")
            compare(match.progress, 1)

            verify(match.departTo(other))
            verify(match.holdAt(0.25))
            verify(!match.animation.running)
            compare(match.progress, 0.75, "a quarter of the way from its own place")
            compare(match.offsetX, (other.x - match.ownFrame.x) / 4)
            compare(match.offsetY, (other.y - match.ownFrame.y) / 4)
            verify(match.active, "held away from its own place")

            verify(match.arriveFrom(other))
            verify(match.holdAt(0.25))
            compare(match.progress, 0.25, "a quarter of the way from the other place")
            compare(match.offsetX, (other.x - match.ownFrame.x) * 3 / 4)
            wait(50)
            compare(match.progress, 0.25, "it stays there")
        }

        function test_motionConstants() {
            // Springs of response 0.5 s played at double speed settle in about a third of a second.
            verify(Kit.overlayDuration > 250 && Kit.overlayDuration < 450)
            verify(Kit.pillDuration > 250 && Kit.pillDuration < 450)
            verify(Kit.pillDuration > Kit.overlayDuration, "critical damping settles later than 0.85")
        }
    }
}
