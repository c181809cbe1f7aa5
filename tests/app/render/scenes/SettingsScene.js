// Helpers of the Settings tab scenes: reach the tab's screens and put a
// known per-site list into the store through the screen's own model.
.pragma library

const sampleEntries = [
    { domain: "example.com", viewport: "mobile",
      userAgent: "Mozilla/5.0 (iPhone; CPU iPhone OS 18_5 like Mac OS X) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.5 Mobile/15E148 Safari/604.1" },
    { domain: "news.example.org", viewport: "desktop",
      userAgent: "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.5 Safari/605.1.15" },
    { domain: "docs.example.net", viewport: "",
      userAgent: "Mozilla/5.0 (X11; Linux x86_64; rv:147.0) Gecko/20100101 Firefox/147.0" },
]

// The tab's navigation stack (each tab's stack sits in a loader).
// The stored user agent of the shipped preset "Safari (macOS)".
const safariMacUserAgent = "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/26.2 Safari/605.1.15"

function settingsStack(tabView) {
    for (let i = 0; i < tabView.children.length; ++i) {
        const child = tabView.children[i]
        const stack = child.item !== undefined ? child.item : child
        if (stack && stack.objectName === "stack.Settings")
            return stack
    }
    return null
}

function settingsView(tabView) {
    const stack = settingsStack(tabView)
    return stack ? stack.currentScreen : null
}

// Deletes every stored per-site entry, so that the scenes after this one
// start from an empty list.
function clear(tabView) {
    const view = settingsView(tabView)
    if (!view)
        return
    while (view.model.siteSettings.count > 0)
        view.model.deleteSiteSetting(view.model.siteSettings.get(0).domain)
    view.model.dismissUndo()
    view.model.searchText = ""
    view.model.siteOrder = "added"
}

// Replaces the stored per-site list with the entries, adding them one by
// one as the new-entry sheet does.
function fill(model, entries) {
    while (model.siteSettings.count > 0)
        model.deleteSiteSetting(model.siteSettings.get(0).domain)
    model.dismissUndo()
    for (const entry of entries) {
        model.isShowingNewSiteSettingView = true
        model.newSiteSetting.domain = entry.domain
        model.newSiteSetting.userAgent = entry.userAgent
        model.newSiteSetting.viewport = entry.viewport
        model.newSiteSetting.save()
        model.isShowingNewSiteSettingView = false
    }
}
