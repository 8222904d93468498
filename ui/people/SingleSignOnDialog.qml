import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.People

// "Single Sign-On": the organisations' OpenID Connect providers as a list (edit with the
// pencil, delete at once with the bin) and the form that adds or edits one. The client secret
// is write-only: its field starts empty and the form, secret included, is forgotten when it
// closes. `changed()` follows every stored change.
DialogFrame {
    id: root

    // A change was stored; the opener reloads its lists.
    signal changed()

    readonly property alias controller: sso
    readonly property real windowHeight: parent ? parent.height : 800

    objectName: "singleSignOnDialog"
    width: Math.min(640, (parent ? parent.width : 640) - 32)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 20
    closePolicy: sso.saving ? T.Popup.NoAutoClose
                            : (T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside)

    SsoController {
        id: sso
        onChanged: root.changed()
    }

    onAboutToShow: sso.reload()
    onClosed: sso.cancelForm()

    contentItem: ColumnLayout {
        spacing: 14

        Accessible.role: Accessible.Dialog
        Accessible.name: "Single Sign-On"

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "singleSignOnTitle"
                    Layout.fillWidth: true
                    text: "Single Sign-On"
                    font.pixelSize: Theme.fontSizeLarge
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.Heading
                }
                Label {
                    Layout.fillWidth: true
                    text: "OIDC identity providers, per organisation"
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSizeSmall
                }
            }
            IconButton {
                objectName: "dialogClose"
                Layout.alignment: Qt.AlignTop
                iconName: "close"
                label: "Close"
                enabled: !sso.saving
                onClicked: root.close()
            }
        }

        ErrorBox {
            objectName: "ssoError"
            Layout.fillWidth: true
            text: sso.errorText
        }

        // List mode.
        ColumnLayout {
            objectName: "ssoList"
            Layout.fillWidth: true
            visible: !sso.formOpen
            spacing: 10

            Button {
                objectName: "ssoAdd"
                tone: "primary"
                iconName: "add"
                text: "Add connection"
                onClicked: sso.startNew()
            }
            LoadingIndicator {
                objectName: "ssoLoading"
                visible: sso.loading && sso.connections.length === 0
                text: "Loading…"
            }
            Label {
                objectName: "ssoEmpty"
                Layout.fillWidth: true
                visible: !sso.loading && sso.connections.length === 0
                text: "No SSO connections yet. Add one above."
                color: Theme.textMuted
                wrapMode: Text.Wrap
                elide: Text.ElideNone
            }
            Flickable {
                id: list
                Layout.fillWidth: true
                Layout.preferredHeight: Math.min(rows.implicitHeight,
                                                 Math.max(120, root.windowHeight - 280))
                visible: sso.connections.length > 0
                contentWidth: width
                contentHeight: rows.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                T.ScrollBar.vertical: ScrollBar {}

                ColumnLayout {
                    id: rows
                    width: list.width
                    spacing: 8

                    Repeater {
                        model: sso.connections

                        delegate: Rectangle {
                            id: row
                            required property var modelData

                            objectName: "ssoRow:" + modelData.id
                            Layout.fillWidth: true
                            implicitHeight: rowLayout.implicitHeight + 20
                            radius: Theme.radiusMd
                            color: Theme.panel
                            border.width: 1
                            border.color: Theme.border

                            RowLayout {
                                id: rowLayout
                                anchors.fill: parent
                                anchors.margins: 10
                                anchors.leftMargin: 14
                                spacing: 8

                                ColumnLayout {
                                    Layout.fillWidth: true
                                    spacing: 3
                                    RowLayout {
                                        Layout.fillWidth: true
                                        spacing: 8
                                        Label {
                                            objectName: "ssoName"
                                            Layout.fillWidth: true
                                            Layout.maximumWidth: implicitWidth
                                            text: row.modelData.displayName
                                            font.weight: Font.Medium
                                        }
                                        StatusBadge {
                                            objectName: "ssoStatus"
                                            compact: true
                                            tone: row.modelData.enabled ? "success" : "neutral"
                                            text: row.modelData.statusText
                                        }
                                        StatusBadge {
                                            objectName: "ssoJit"
                                            compact: true
                                            visible: row.modelData.jit
                                            tone: "primary"
                                            text: "JIT"
                                        }
                                        Item { Layout.fillWidth: true }
                                    }
                                    Label {
                                        objectName: "ssoDetail"
                                        Layout.fillWidth: true
                                        text: row.modelData.detailText
                                        color: Theme.textMuted
                                        font.pixelSize: Theme.fontSizeSmall
                                    }
                                }
                                IconButton {
                                    objectName: "ssoEdit"
                                    iconName: "edit"
                                    label: "Edit " + row.modelData.displayName
                                    onClicked: sso.startEdit(row.modelData.id)
                                }
                                IconButton {
                                    objectName: "ssoDelete"
                                    iconName: "delete"
                                    tone: "danger"
                                    label: "Delete " + row.modelData.displayName
                                    onClicked: sso.remove(row.modelData.id)
                                }
                            }
                        }
                    }
                }
            }
        }

        // Form mode: made afresh each time the form opens, so no field keeps an earlier value.
        Loader {
            objectName: "ssoFormLoader"
            Layout.fillWidth: true
            active: sso.formOpen
            visible: active
            sourceComponent: SsoConnectionForm {
                controller: sso
            }
        }
    }
}
