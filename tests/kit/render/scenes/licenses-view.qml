import QtQuick
import Vesmara.Platform
import Brevant
import "parts"

Screen {
    title: Kit.localized("ViewTitle.Attributions")
    largeTitle: false
    height: 640
    LicensesView {
        anchors.fill: parent
        licenses: [
            License {
                libraryName: "Example Library"
                text: "Copyright (c) 2024 Example Authors\n\nPermission is hereby granted, free of charge, to any person obtaining a copy of this software, to deal in the Software without restriction."
            },
            License {
                libraryName: "Another Library"
                text: "Licensed under the terms in the file LICENSE.\nNo warranty of any kind."
            }
        ]
    }
}
