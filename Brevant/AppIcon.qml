import QtQml

// An alternate app icon: the localization key of its display name and the
// base name of its image assets (empty for the primary icon, "AppIcon").
QtObject {
    property string name: ""
    property string imageName: ""
}
