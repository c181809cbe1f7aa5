import QtQuick
import QtWebEngine

// The page of the in-app browser. Only web addresses load: a navigation to
// any other scheme (a local file above all) is refused, downloads and file
// pickers are refused, and nothing is kept on disk (a private profile).
WebEngineView {
    id: view

    // Shows the address once; later navigation is the page's own.
    function load(address) {
        if (isWeb(address))
            url = address
    }
    function isWeb(address) {
        return /^https?:\/\/[^/]/i.test(String(address))
    }

    profile: WebEngineProfile {
        offTheRecord: true
        httpCacheType: WebEngineProfile.MemoryHttpCache
        persistentCookiesPolicy: WebEngineProfile.NoPersistentCookies
        onDownloadRequested: download => download.cancel()
    }
    settings.localContentCanAccessFileUrls: false
    settings.localContentCanAccessRemoteUrls: false
    settings.javascriptCanAccessClipboard: false
    settings.pluginsEnabled: false

    onNavigationRequested: request => {
        if (!view.isWeb(request.url))
            request.reject()
    }
    // Links that ask for a new window open here.
    onNewWindowRequested: request => view.load(request.requestedUrl)
    onFileDialogRequested: request => {
        request.accepted = true
        request.dialogReject()
    }
}
