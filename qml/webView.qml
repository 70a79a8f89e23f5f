import QtQuick
import QtWebView as W
// Loaded as "qrc:webView.qml", the page finds the shared components
// (LoadSpinner) at the resource root.
import "qrc:/"

// The Apple sign-in page: a top bar with the cancel icon over an embedded web
// view. Arriving at the redirect URI, the page's HTML goes to the controller
// once and the view is emptied.
Rectangle {
    id: root
    // This appearance's colours, shared by the screens.
    Colours { id: colours; dark: root.darkMode }
    width: 270
    height: 480
    color: colours.webPage
    property bool darkMode: mWebView.isDarkModeEnabled()
    property string redirectURI: ""
    property string retUrl: ""

    function loadEmptyPage() {
        console.log("loadEmptyPage")
        webView.url = "data:text/html," + encodeURIComponent("<html><head></head><body><h1></h1></body></html>")
    }

    Rectangle {
        id: topBar
        objectName: "topBar"
        anchors.top: parent.top
        width: parent.width
        height: 40
        color: colours.webPage

        Image {
            objectName: "cancelIcon"
            x: 4
            y: 4
            width: 40
            height: 24
            fillMode: Image.PreserveAspectFit
            source: root.darkMode ? "images/login_dark/cancel_icon24_dark.png"
                                  : "images/login_light/cancel_icon24_light.png"
            MouseArea {
                objectName: "cancelArea"
                anchors.fill: parent
                onClicked: mWebView.slot_cancel_click()
            }
        }
    }

    W.WebView {
        id: webView
        objectName: "webView"
        x: 0
        y: 40
        width: parent.width
        height: parent.height - 40
        Component.onCompleted: {
            console.log("Component.onCompleted")
            url = ""
        }
        onLoadingChanged: function(loadRequest) {
            busy.active = !(loadRequest.status === W.WebView.LoadSucceededStatus
                            || loadRequest.status === W.WebView.LoadFailedStatus)
            if (loadRequest.status !== W.WebView.LoadSucceededStatus)
                return
            mWebView.slot_log_from_qml("LoadSucceededStatus")
            mWebView.slot_log_from_qml("URL changed to:" + webView.url)
            mWebView.slot_log_from_qml("redirectURI:" + root.redirectURI)
            if (webView.url.toString() === root.redirectURI) {
                console.log("contian:", webView.url)
                root.retUrl = webView.url.toString()
                webView.runJavaScript("document.documentElement.outerHTML;", function(result) {
                    mWebView.slot_handle_redirecturl(root.retUrl, result)
                    root.loadEmptyPage()
                })
            }
        }
    }

    // Hidden at first; shown while a page loads.
    LoadSpinner {
        id: busy
        objectName: "busyIndicator"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: -20
        active: false
        dark: root.darkMode
    }

    // Right clicks do nothing; other clicks pass through (the controller
    // makes it take the right button only).
    MouseArea {
        objectName: "rightClickCatcher"
        anchors.fill: parent
    }

    // The controller's signal_update_weburl.
    function updateWebUrl(newUrl) {
        console.log("signal_update_weburl:", newUrl)
        if (newUrl.toString() === "")
            root.loadEmptyPage()
        else
            webView.url = newUrl
    }
}
