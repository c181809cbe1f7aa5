import QtQuick
import Vesmara.Platform

// The translucent materials of the platform, drawn as tinted fills.
//   kind: "bar" (navigation and tool bars), "thin", "regular", "thick",
//         "glass" (the newer glass look)
//   opaque: the material's tint without its translucency, for bars that
//           content must not show through where nothing blurs it.
Rectangle {
    id: material
    property string kind: "regular"
    property bool opaque: false

    readonly property bool dark: Platform.dark
    readonly property color tint: {
        switch (kind) {
        case "bar":
            return dark ? Qt.rgba(0.09, 0.09, 0.09, 0.92) : Qt.rgba(0.98, 0.98, 0.98, 0.92)
        case "thin":
            return dark ? Qt.rgba(0.14, 0.14, 0.15, 0.7) : Qt.rgba(1, 1, 1, 0.7)
        case "thick":
            return dark ? Qt.rgba(0.11, 0.11, 0.12, 0.94) : Qt.rgba(0.97, 0.97, 0.98, 0.94)
        case "glass":
            return dark ? Qt.rgba(0.2, 0.2, 0.22, 0.72) : Qt.rgba(1, 1, 1, 0.72)
        default:
            return dark ? Qt.rgba(0.13, 0.13, 0.14, 0.86) : Qt.rgba(0.97, 0.97, 0.98, 0.86)
        }
    }
    color: opaque ? Qt.rgba(tint.r, tint.g, tint.b, 1) : tint
    border.width: kind === "glass" ? 1 : 0
    border.color: dark ? Qt.rgba(1, 1, 1, 0.14) : Qt.rgba(1, 1, 1, 0.9)
}
