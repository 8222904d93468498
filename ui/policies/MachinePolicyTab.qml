import QtQuick
import QtQuick.Layouts
import VeltraTeam.Design
import VeltraTeam.Policies

// The machine drawer's policy tab: this workstation's monitoring policy, editable by Super
// Administrators and Administrators, read-only for everyone else.
Item {
    id: root

    property string vmId
    // The drawer's MachineDetailController (its `role` says who is signed in).
    property var controller
    readonly property alias editor: policy

    implicitHeight: column.implicitHeight

    PolicyEditor {
        id: policy
        workstationEditor: true
        vmId: root.vmId
        role: root.controller ? String(root.controller.role) : ""
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 12

        LoadingIndicator {
            objectName: "policyLoading"
            visible: policy.loading
            text: "Loading policy…"
        }

        Rectangle {
            objectName: "policyLoadFailed"
            Layout.fillWidth: true
            visible: !policy.loading && !policy.loaded && policy.loadError.length > 0
            implicitHeight: failure.implicitHeight + 20
            radius: Theme.radiusMd
            color: Theme.danger.soft
            border.width: 1
            border.color: Theme.danger.border
            Accessible.role: Accessible.AlertMessage
            Accessible.name: failureTitle.text + ". " + failureText.text

            ColumnLayout {
                id: failure
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.margins: 10
                spacing: 2

                Label {
                    id: failureTitle
                    objectName: "policyLoadFailedTitle"
                    Layout.fillWidth: true
                    text: "Could not load this VM's policy"
                    color: Theme.danger.text
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                }
                Label {
                    id: failureText
                    objectName: "policyLoadFailedText"
                    Layout.fillWidth: true
                    text: policy.loadError
                    color: Theme.danger.text
                    font.pixelSize: Theme.fontSizeSmall
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                }
            }
        }

        PolicyBanner {
            objectName: "policyBanner"
            Layout.fillWidth: true
            compact: true
            lead: policy.bannerLead
            rest: policy.bannerRest
            ownPolicy: policy.ownPolicy
        }

        MaintenanceWarning {
            objectName: "maintenanceWarning"
            Layout.fillWidth: true
            compact: true
            active: policy.loaded && policy.maintenanceOn
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: policy.loaded && policy.canEdit
            spacing: 6

            RowLayout {
                Layout.fillWidth: true
                Item {
                    Layout.fillWidth: true
                }
                PolicySaveBar {
                    editor: policy
                    compact: true
                }
            }
            Label {
                objectName: "policySaveError"
                Layout.fillWidth: true
                visible: text.length > 0
                text: policy.saveError
                horizontalAlignment: Text.AlignRight
                wrapMode: Text.Wrap
                elide: Text.ElideNone
                color: Theme.danger.text
                font.pixelSize: Theme.fontSizeSmall
                Accessible.role: Accessible.AlertMessage
            }
        }

        PolicyGroups {
            objectName: "policyGroups"
            Layout.fillWidth: true
            visible: policy.loaded
            compact: true
            editor: policy
        }

        Label {
            objectName: "policyReadOnly"
            Layout.fillWidth: true
            visible: policy.loaded && !policy.canEdit
            text: "You have read-only access to this VM's policy."
            wrapMode: Text.Wrap
            elide: Text.ElideNone
            color: Theme.textMuted
            font.pixelSize: Theme.fontSizeSmall
        }
    }
}
