pragma Singleton
import QtQuick

// The type scale. Sizes are in points (logical pixels).
QtObject {
    readonly property string family: {
        const families = Qt.fontFamilies()
        for (const candidate of ["Inter", "Inter Variable", "Cantarell", "Noto Sans"])
            if (families.indexOf(candidate) >= 0)
                return candidate
        return Qt.application.font.family
    }
    readonly property string monospaceFamily: {
        const families = Qt.fontFamilies()
        for (const candidate of ["JetBrains Mono", "DejaVu Sans Mono", "Noto Sans Mono"])
            if (families.indexOf(candidate) >= 0)
                return candidate
        return "monospace"
    }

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
