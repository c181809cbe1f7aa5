import QtQml

// A namespace for matched-geometry animation: views that share one hand
// their matched parts over when one replaces the other. The view shown last
// registers itself as activeView.
QtObject {
    property var activeView: null
}
