import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design

// The live status banner and the fleet load banner, shown under the top bar above every page
// while signed in. `banners` comes from the live state; a banner's button reports its kind.
//
//     LiveBanners { Layout.fillWidth: true; live: LiveState }
ColumnLayout {
    id: root

    // The live state whose banners are shown (the process's LiveState unless set); null shows
    // `banners` as set.
    property var live: LiveState
    property var banners: live ? live.banners : []

    signal actionTriggered(string kind)

    spacing: 8
    visible: banners.length > 0

    Repeater {
        model: root.banners

        NoticeBanner {
            required property var modelData

            objectName: "liveBanner_" + modelData.kind
            Layout.fillWidth: true
            tone: modelData.tone
            title: modelData.title
            text: modelData.text
            actionText: modelData.actionText
            actionBusy: modelData.actionBusy
            dismissible: false
            autoDismiss: false
            onActionTriggered: {
                root.actionTriggered(modelData.kind)
                if (root.live)
                    root.live.triggerBannerAction(modelData.kind)
            }
        }
    }
}
