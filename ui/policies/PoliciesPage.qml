import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.Policies

// The Monitoring Policies page: the global policy or one workstation's, chosen under "Applies
// to", with its switches in five groups. Nothing is stored until the save button is used;
// another choice drops unsaved edits and loads that policy.
Item {
    id: root

    readonly property alias editor: policy
    readonly property alias targets: choices

    PolicyTargets {
        id: choices
    }

    PolicyEditor {
        id: policy
        label: {
            choices.entries // the label follows the list once it is read
            return choices.labelOf(policy.vmId)
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        T.ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            x: 24
            y: 24
            width: Math.min(scroller.width - 48, 1040)
            spacing: 16

            RowLayout {
                Layout.fillWidth: true
                spacing: 14

                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    implicitWidth: 40
                    implicitHeight: 40
                    radius: Theme.radiusMd
                    color: Theme.primary.soft

                    Icon {
                        anchors.centerIn: parent
                        name: "policy"
                        size: 22
                        color: Theme.primary.text
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4

                    Label {
                        objectName: "policiesTitle"
                        Layout.fillWidth: true
                        text: "Monitoring Policies"
                        font.pixelSize: Theme.fontSizeHeading
                        font.weight: Font.DemiBold
                        Accessible.role: Accessible.Heading
                    }
                    Label {
                        objectName: "policiesHeader"
                        Layout.fillWidth: true
                        text: policy.headerText
                        wrapMode: Text.Wrap
                        elide: Text.ElideNone
                        color: Theme.textMuted
                    }
                }
                PolicySaveBar {
                    Layout.alignment: Qt.AlignTop
                    editor: policy
                }
            }

            SelectField {
                objectName: "appliesTo"
                Layout.preferredWidth: 420
                Layout.maximumWidth: column.width
                label: "Applies to"
                model: choices.entries
                textRole: "text"
                valueRole: "value"
                enabledRole: "enabled"
                currentIndex: Math.max(0, indexOfValue(policy.vmId))
                onActivated: policy.vmId = currentValue
            }

            LoadingIndicator {
                objectName: "policyLoading"
                visible: policy.loading
                text: "Loading policy…"
            }

            ErrorBox {
                objectName: "policyLoadError"
                text: policy.loadError
            }

            ErrorBox {
                objectName: "policySaveError"
                text: policy.saveError
            }

            PolicyBanner {
                objectName: "policyBanner"
                Layout.fillWidth: true
                lead: policy.bannerLead
                rest: policy.bannerRest
                ownPolicy: policy.ownPolicy
            }

            MaintenanceWarning {
                objectName: "maintenanceWarning"
                Layout.fillWidth: true
                active: policy.loaded && policy.maintenanceOn
            }

            ColumnLayout {
                objectName: "policyCount"
                Layout.fillWidth: true
                visible: policy.loaded
                spacing: 8

                Label {
                    objectName: "policyCountText"
                    Layout.fillWidth: true
                    text: policy.enabledText
                    font.weight: Font.Medium
                }
                Rectangle {
                    objectName: "policyCountBar"
                    Layout.fillWidth: true
                    implicitHeight: 8
                    radius: 4
                    color: Theme.border
                    Accessible.role: Accessible.ProgressBar
                    Accessible.name: policy.enabledText

                    Rectangle {
                        objectName: "policyCountFill"
                        width: parent.width * policy.enabledPercent / 100
                        height: parent.height
                        radius: 4
                        color: Theme.primary.solid
                    }
                }
            }

            PolicyGroups {
                objectName: "policyGroups"
                Layout.fillWidth: true
                visible: policy.loaded
                editor: policy
            }
            // The website filter panel joins the groups here when the website filter lands.
        }
    }
}
