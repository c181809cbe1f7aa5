import QtQuick
import Vesmara.Views

// A tab whose screen is not built yet: its navigation title and nothing else.
NavigationScreen {}
