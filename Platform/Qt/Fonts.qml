pragma Singleton
import QtQuick

// The type scale. Sizes are in points (logical pixels).
QtObject {
    // Named straight away: the font matcher falls back to the system's
    // sans-serif (or monospace) face when the family is not installed.
    // Listing every installed family to pick one would load the whole font
    // database at start-up, a good part of the time to the first frame.
    readonly property string family: "Inter"
    readonly property string monospaceFamily: "DejaVu Sans Mono"

    readonly property real largeTitleSize: 34
    readonly property real title2Size: 22
    readonly property real title3Size: 20
    readonly property real bodySize: 17
    readonly property real calloutSize: 16
    readonly property real subheadlineSize: 15
    readonly property real footnoteSize: 13
    readonly property real captionSize: 12
    readonly property real caption2Size: 11

    readonly property font largeTitle: make(largeTitleSize, Font.Bold)
    readonly property font title2: make(title2Size, Font.Bold)
    readonly property font title3: make(title3Size, Font.DemiBold)
    readonly property font headline: make(bodySize, Font.DemiBold)
    readonly property font body: make(bodySize, Font.Normal)
    readonly property font callout: make(calloutSize, Font.Normal)
    readonly property font subheadline: make(subheadlineSize, Font.Normal)
    readonly property font footnote: make(footnoteSize, Font.Normal)
    readonly property font caption: make(captionSize, Font.Normal)
    readonly property font caption2: make(caption2Size, Font.Normal)

    // A font of the family at the size and weight.
    function make(size, weight) {
        return Qt.font({ family: family, pixelSize: size, weight: weight === undefined ? Font.Normal : weight })
    }
    function monospaced(size) {
        return Qt.font({ family: monospaceFamily, pixelSize: size })
    }
}
