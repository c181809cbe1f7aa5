import QtQml

// A library licence for LicensesView: the library's name (also what tells
// entries apart) and the licence text.
QtObject {
    property string libraryName: ""
    property string text: ""
}
