// Helpers of the Presets tab scenes: reach the tab's screens and put a
// known library into the store through the screens' own models.
.pragma library

const sampleCustom = [
    { name: "Office Kiosk", imageName: "Chrome", viewport: "desktop",
      userAgent: "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/144.0.0.0 Safari/537.36",
      source: "https://example.com/kiosk" },
    { name: "Reader (tablet)", imageName: "Safari", viewport: "tablet",
      userAgent: "Mozilla/5.0 (iPad; CPU OS %OS_MAJOR%_%OS_MINOR% like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko)",
      source: "" },
]

function stack(tabView) {
    for (let i = 0; i < tabView.children.length; ++i) {
        const child = tabView.children[i]
        const item = child.item !== undefined ? child.item : child
        if (item && item.objectName === "stack.Presets")
            return item
    }
    return null
}

// Shows the Presets tab and returns its root screen.
function presetsView(tabView) {
    tabView.model.selectedTab = "Presets"
    const s = stack(tabView)
    return s ? s.currentScreen : null
}

// Adds the custom presets through an editor model of the tab's own.
function addCustom(view, editorComponent, entries) {
    for (const entry of entries) {
        const editor = editorComponent.createObject(view)
        editor.name = entry.name
        editor.imageName = entry.imageName
        editor.userAgent = entry.userAgent
        editor.viewport = entry.viewport
        editor.source = entry.source
        editor.save()
        editor.destroy()
    }
}

// Puts the library back: no custom presets, the hidden set as given.
function restore(view, hiddenNames) {
    const model = view.model
    while (model.customPresets.count > 0)
        model.deleteCustomAt(0)
    model.dismissUndo()
    for (let i = model.builtInPresets.count - 1; i >= 0; --i)
        if (hiddenNames.indexOf(model.builtInPresets.get(i).name) >= 0)
            model.hide(i)
    for (let i = model.hiddenPresets.count - 1; i >= 0; --i)
        if (hiddenNames.indexOf(model.hiddenPresets.get(i).name) < 0)
            model.unhide(i)
}

function hiddenNames(view) {
    const names = []
    for (let i = 0; i < view.model.hiddenPresets.count; ++i)
        names.push(view.model.hiddenPresets.get(i).name)
    return names
}
