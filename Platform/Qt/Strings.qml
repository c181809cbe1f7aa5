pragma Singleton
import QtQuick

// Texts of the app's main bundle: Strings.text("Tab.More"). A key without
// an entry is shown as the key itself.
QtObject {
    function text(key) {
        return key === undefined || key === null ? "" : Platform.mainBundle.text(key)
    }
    function has(key) {
        return Platform.mainBundle.hasText(key)
    }
}
