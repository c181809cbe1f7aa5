import QtQuick
import Vesmara.Platform

// The background of most screens: the asset colours "BackgroundGradientTop"
// at the top edge running straight down to "BackgroundGradientBottom". It is
// placed behind the whole navigation stack, so it also shows under the
// navigation bar and the tab bar.
Rectangle {
    gradient: Gradient {
        GradientStop { position: 0; color: Colors.asset("BackgroundGradientTop", Colors.groupedBackground) }
        GradientStop { position: 1; color: Colors.asset("BackgroundGradientBottom", Colors.groupedBackground) }
    }
}
