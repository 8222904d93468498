import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.Live

// Break toasts, stacked at the top right over everything (open popups included), newest at the
// bottom. Each goes after 9 seconds or when dismissed; screen readers hear each as a status.
// The stack takes no input outside the toasts.
Item {
    id: root
    objectName: "breakToasts"

    property var model: AlertCenter.toasts
    // Keeps the stack clear of the top bar.
    property int topMargin: 76

    T.Popup {
        id: layer
        objectName: "toastLayer"
        x: root.width - width - 16
        y: root.topMargin
        z: 100
        width: Math.min(340, root.width - 32)
        implicitHeight: implicitContentHeight
        padding: 0
        modal: false
        dim: false
        focus: false
        closePolicy: T.Popup.NoAutoClose
        visible: root.model !== null && root.model.count > 0
        background: null

        contentItem: Column {
            objectName: "toastStack"
            spacing: 10

            Repeater {
                model: root.model
                onItemAdded: (index, item) => item.dismissed.connect(() => root.model.dismiss(item.toastId))
                delegate: Rectangle {
                    id: toast
                    required property int toastId
                    required property string kind
                    required property string title
                    required property string body
                    readonly property ToneColors tone: Theme.tone(kind === "Overstay" ? "danger" : "primary")

                    signal dismissed()

                    objectName: "breakToast"
                    width: parent ? parent.width : 0
                    implicitHeight: toastRow.implicitHeight + 24
                    radius: Theme.radiusLg
                    color: Theme.raised
                    border.width: 1
                    border.color: tone.border
                    opacity: appear.opacity
                    transform: [appear.offset]

                    Accessible.role: Accessible.StatusBar
                    Accessible.name: title + ". " + body

                    ElevationShadow {}
                    FadeUpAnimation {
                        id: appear
                    }

                    Rectangle {
                        width: 4
                        height: parent.height - 16
                        anchors.left: parent.left
                        anchors.leftMargin: 6
                        anchors.verticalCenter: parent.verticalCenter
                        radius: 2
                        color: toast.tone.solid
                    }

                    RowLayout {
                        id: toastRow
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.leftMargin: 20
                        anchors.rightMargin: 8
                        spacing: 10

                        Rectangle {
                            Layout.alignment: Qt.AlignTop
                            implicitWidth: 30
                            implicitHeight: 30
                            radius: 15
                            color: toast.tone.soft

                            Icon {
                                anchors.centerIn: parent
                                name: toast.kind === "Overstay" ? "warning" : "coffee"
                                size: 17
                                color: toast.tone.text
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                objectName: "toastTitle"
                                Layout.fillWidth: true
                                text: toast.title
                                font.weight: Font.DemiBold
                                color: toast.tone.text
                            }
                            Label {
                                objectName: "toastBody"
                                Layout.fillWidth: true
                                text: toast.body
                                wrapMode: Text.Wrap
                                elide: Text.ElideNone
                                color: Theme.textMuted
                                font.pixelSize: Theme.fontSizeSmall
                            }
                        }
                        IconButton {
                            objectName: "dismissToast"
                            Layout.alignment: Qt.AlignTop
                            iconName: "close"
                            iconSize: 16
                            label: "Dismiss notification"
                            showTooltip: false
                            onClicked: toast.dismissed()
                        }
                    }
                }
            }
        }
    }
}
