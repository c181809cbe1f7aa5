import QtQml

// One choice of a BarAccessoryPicker: its text (a localization key of the
// main bundle), the value it selects, and an optional symbol.
QtObject {
    property string text: ""
    property var value
    property string icon: ""
}
