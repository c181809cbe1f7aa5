// Helpers for the shared sheet and alert, whose outside areas react to taps
// with passive tap handlers. A passive handler also sees a press that an
// item above it already took, so a tap on a row inside the sheet (or on the
// alert's button) would close the sheet as well. These screens switch those
// handlers off and take the outside taps with mouse areas instead, which
// only receive presses nothing above them took.
.pragma library

// The first item under `item` (at any depth) with the object name.
function descendant(item, name) {
    for (let i = 0; i < item.children.length; ++i) {
        const child = item.children[i]
        if (child.objectName === name)
            return child
        const found = descendant(child, name)
        if (found)
            return found
    }
    return null
}

// Switches off the tap handlers of the item and, with `deep`, of everything
// under it.
function disableTapHandlers(item, deep, TapHandlerType) {
    for (let i = 0; i < item.data.length; ++i) {
        const object = item.data[i]
        if (object instanceof TapHandlerType)
            object.enabled = false
        else if (deep && object.children !== undefined)
            disableTapHandlers(object, deep, TapHandlerType)
    }
}

// Switches off the sheet's tap handling outside its panel.
function disableOutsideTaps(sheet, TapHandlerType) {
    for (let i = 0; i < sheet.children.length; ++i) {
        const child = sheet.children[i]
        if (child.objectName !== "sheetPanel")
            disableTapHandlers(child, false, TapHandlerType)
    }
}
