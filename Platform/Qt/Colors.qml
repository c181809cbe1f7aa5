pragma Singleton
import QtQuick

// System colours for the current appearance (Platform.dark), and the main
// bundle's colour assets.
QtObject {
    readonly property bool dark: Platform.dark

    // Text and symbols.
    readonly property color label: dark ? "#ffffff" : "#000000"
    readonly property color secondaryLabel: dark ? Qt.rgba(235 / 255, 235 / 255, 245 / 255, 0.6) : Qt.rgba(60 / 255, 60 / 255, 67 / 255, 0.6)
    readonly property color tertiaryLabel: dark ? Qt.rgba(235 / 255, 235 / 255, 245 / 255, 0.3) : Qt.rgba(60 / 255, 60 / 255, 67 / 255, 0.3)

    // Hairlines between rows and under bars.
    readonly property color separator: dark ? Qt.rgba(84 / 255, 84 / 255, 88 / 255, 0.65) : Qt.rgba(60 / 255, 60 / 255, 67 / 255, 0.29)

    // Backgrounds.
    readonly property color systemBackground: dark ? "#000000" : "#ffffff"
    readonly property color secondarySystemBackground: dark ? "#1c1c1e" : "#f2f2f7"
    readonly property color tertiarySystemBackground: dark ? "#2c2c2e" : "#ffffff"
    readonly property color groupedBackground: dark ? "#000000" : "#f2f2f7"
    readonly property color secondaryGroupedBackground: dark ? "#1c1c1e" : "#ffffff"
    readonly property color fill: dark ? Qt.rgba(120 / 255, 120 / 255, 128 / 255, 0.36) : Qt.rgba(120 / 255, 120 / 255, 128 / 255, 0.2)
    readonly property color rowHighlight: dark ? "#2c2c2e" : "#e5e5ea"

    // Named system colours.
    readonly property color gray: "#8e8e93"
    readonly property color green: dark ? "#30d158" : "#34c759"
    readonly property color red: dark ? "#ff453a" : "#ff3b30"
    readonly property color orange: dark ? "#ff9f0a" : "#ff9500"
    readonly property color blue: dark ? "#0a84ff" : "#007aff"

    // The app's accent colour: its colour asset "AccentColor", else blue.
    readonly property color accent: asset("AccentColor", blue)

    // A colour asset of the main bundle for the current appearance, or the
    // fallback when the bundle has none of that name.
    function asset(name, fallback) {
        return Platform.mainBundle.hasColor(name) ? Platform.mainBundle.color(name, dark)
                                                  : (fallback === undefined ? "transparent" : fallback)
    }

    // The colour with its alpha multiplied by opacity.
    function withOpacity(base, opacity) {
        return Qt.rgba(base.r, base.g, base.b, base.a * opacity)
    }
}
