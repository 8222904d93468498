import QtQuick
import QtWebEngine

// The identity provider's pages. The host sets the profile, then the address.
Rectangle {
    id: page

    property alias profile: web.profile
    property alias url: web.url

    color: "#ffffff"

    WebEngineView {
        id: web
        objectName: "ssoWebView"
        anchors.fill: parent
        // A provider that opens a new window keeps to this one.
        onNewWindowRequested: function (request) {
            web.url = request.requestedUrl
        }
    }

    Rectangle {
        anchors.top: parent.top
        height: 3
        width: parent.width * web.loadProgress / 100
        visible: web.loading
        color: "#4f46e5"
    }
}
