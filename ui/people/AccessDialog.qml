import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.People
import VeltraTeam.Policies
import VeltraTeam.Shell

// "Access & Organisation" of one administrator: the organisation, the level of every tab and
// the data permissions, each applied as it is chosen. For a Super Administrator everything is
// shown read-only at its widest. "Done", the close button, Escape or a click beside it close it.
DialogFrame {
    id: root

    // The administrator: a row of the page's table.
    property var administrator: ({})
    property CapabilitySet signedInCapabilities
    readonly property alias access: access
    readonly property bool _super: administrator.superAdministrator === true

    // A change was stored; the page reloads its lists.
    signal changed()

    function _indexOf(entries, value) {
        for (let i = 0; i < entries.length; ++i) {
            if (entries[i].value === value)
                return i
        }
        return 0
    }

    objectName: "accessDialog"
    width: Math.min(680, (parent ? parent.width : 680) - 32)
    height: Math.min(implicitHeight, (parent ? parent.height : 900) - 48)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 22
    closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside

    onOpened: doneButton.forceActiveFocus(Qt.OtherFocusReason)

    AdministratorAccess {
        id: access
        administratorId: root.visible ? (root.administrator.id ?? "") : "" // qmllint disable type
        superAdministrator: root._super
        initialOrganizationId: root.administrator.organizationId ?? "" // qmllint disable type
        onChanged: root.changed()
    }

    contentItem: ColumnLayout {
        spacing: 14
        Accessible.role: Accessible.Dialog
        Accessible.name: "Access & Organisation"

        AdminDialogHeader {
            Layout.fillWidth: true
            title: "Access & Organisation"
            subtitle: (root.administrator.displayName ?? "") + " · " + (root.administrator.email ?? "") // qmllint disable type
            iconName: "admin_panel_settings"
            onCloseRequested: root.close()
        }

        Flickable {
            id: scroller
            objectName: "accessBody"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: body.implicitHeight
            contentWidth: width
            contentHeight: body.implicitHeight
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            T.ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: body
                width: scroller.width - 12
                spacing: 14

                Rectangle {
                    Layout.fillWidth: true
                    visible: root._super
                    implicitHeight: superNote.implicitHeight + 20
                    radius: Theme.radiusMd
                    color: Theme.accent.soft
                    border.width: 1
                    border.color: Theme.accent.border

                    Label {
                        id: superNote
                        objectName: "superAdministratorNote"
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.margins: 12
                        text: "Super Administrators are unrestricted and cross-tenant. Their access can't be narrowed here."
                        color: Theme.accent.text
                        font.pixelSize: Theme.fontSizeSmall
                        wrapMode: Text.Wrap
                        elide: Text.ElideNone
                    }
                }

                SelectField {
                    objectName: "accessOrganisation"
                    Layout.fillWidth: true
                    label: "ORGANISATION"
                    model: access.organizations
                    textRole: "text"
                    valueRole: "value"
                    currentIndex: root._indexOf(access.organizations, access.organizationId)
                    enabled: !root._super && !access.placing
                    onActivated: access.placeIn(currentValue)
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: -8
                    spacing: 8
                    Label {
                        Layout.fillWidth: true
                        text: "Bounds which VMs this administrator can see. Unassigned sees only un-tenanted VMs."
                        color: Theme.textSubtle
                        font.pixelSize: Theme.fontSizeSmall
                        wrapMode: Text.Wrap
                        elide: Text.ElideNone
                    }
                    LoadingIndicator {
                        objectName: "placingSpinner"
                        size: 14
                        visible: access.placing
                    }
                }

                FieldCaption {
                    Layout.topMargin: 4
                    text: "DASHBOARD TAB ACCESS"
                }
                LoadingIndicator {
                    objectName: "levelsLoading"
                    visible: access.loadingLevels
                    size: 18
                }
                ColumnLayout {
                    objectName: "tabLevels"
                    Layout.fillWidth: true
                    visible: !access.loadingLevels
                    spacing: 0

                    Repeater {
                        model: access.tabs

                        delegate: RowLayout {
                            id: tabRow

                            required property var modelData
                            required property int index

                            objectName: "tabLevel:" + modelData.tab
                            Layout.fillWidth: true
                            Layout.preferredHeight: 40
                            spacing: 8

                            Label {
                                objectName: "tabLabel"
                                text: tabRow.modelData.label
                                font.weight: Font.Medium
                            }
                            LoadingIndicator {
                                objectName: "tabSaving"
                                size: 14
                                visible: access.savingTab === tabRow.modelData.tab
                            }
                            Item {
                                Layout.fillWidth: true
                            }
                            LevelControl {
                                objectName: "levelControl"
                                level: {
                                    access.levels // read again after every change
                                    return access.levelOf(tabRow.modelData.tab)
                                }
                                accessibleName: tabRow.modelData.label
                                enabled: access.levelsEnabled
                                onChosen: level => access.setLevel(tabRow.modelData.tab, level)
                            }
                        }
                    }
                }

                FieldCaption {
                    Layout.topMargin: 4
                    text: "DATA PERMISSIONS"
                }
                DataPermissionsPanel {
                    objectName: "accessDataPermissions"
                    Layout.fillWidth: true
                    administratorId: access.administratorId
                    isSuperAdministrator: root._super
                    signedInCapabilities: root.signedInCapabilities
                }
            }
        }

        ErrorBox {
            objectName: "accessError"
            Layout.fillWidth: true
            text: access.errorText
        }

        RowLayout {
            Layout.fillWidth: true
            Item {
                Layout.fillWidth: true
            }
            Button {
                id: doneButton
                objectName: "accessDone"
                tone: "primary"
                text: "Done"
                onClicked: root.close()
            }
        }
    }
}
