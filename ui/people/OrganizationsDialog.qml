import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design
import VeltraTeam.People

// "Organisations": create and rename tenants, set whether their administrators must use a
// second factor, and place workstations in them. Loads both lists on opening and after every
// stored change; `changed()` follows every stored change so the opener reloads its own lists.
// Closes on "Done", the close button, Escape and a click beside it.
DialogFrame {
    id: root

    // A change was stored; the opener reloads its lists.
    signal changed()

    readonly property alias controller: organizations
    readonly property real windowHeight: parent ? parent.height : 800

    objectName: "organizationsDialog"
    width: Math.min(640, (parent ? parent.width : 640) - 32)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 20
    // While a name is being edited Escape belongs to its field (it leaves the field).
    closePolicy: organizations.renamingId.length > 0
                 ? T.Popup.CloseOnPressOutside
                 : (T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside)

    OrganizationsController {
        id: organizations
        onChanged: root.changed()
    }

    onAboutToShow: organizations.reload()
    onClosed: organizations.cancelRename()

    contentItem: ColumnLayout {
        spacing: 14

        Accessible.role: Accessible.Dialog
        Accessible.name: "Organisations"

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "organizationsTitle"
                    Layout.fillWidth: true
                    text: "Organisations"
                    font.pixelSize: Theme.fontSizeLarge
                    font.weight: Font.DemiBold
                    Accessible.role: Accessible.Heading
                }
                Label {
                    Layout.fillWidth: true
                    text: "Tenants that bound who can see which VMs"
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSizeSmall
                }
            }
            IconButton {
                objectName: "dialogClose"
                Layout.alignment: Qt.AlignTop
                iconName: "close"
                label: "Close"
                onClicked: root.close()
            }
        }

        // A new organisation: Enter or "Create".
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            TextField {
                id: newName
                objectName: "organizationNewName"
                Layout.fillWidth: true
                placeholderText: "New organisation name"
                text: organizations.newName
                onTextEdited: organizations.newName = text
                onAccepted: organizations.create()
            }
            Button {
                objectName: "organizationCreate"
                tone: "primary"
                iconName: "add"
                text: "Create"
                enabled: organizations.canCreate
                onClicked: organizations.create()
            }
        }

        ErrorBox {
            objectName: "organizationsError"
            Layout.fillWidth: true
            text: organizations.errorText
        }

        Flickable {
            id: lists
            Layout.fillWidth: true
            // The lists scroll when the window is too low for them.
            Layout.preferredHeight: Math.min(listColumn.implicitHeight,
                                             Math.max(160, root.windowHeight - 300))
            contentWidth: width
            contentHeight: listColumn.implicitHeight
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            T.ScrollBar.vertical: ScrollBar {}

            ColumnLayout {
                id: listColumn
                width: lists.width
                spacing: 8

                Label {
                    Layout.fillWidth: true
                    text: "ORGANISATIONS"
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSizeCaption
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.6
                }
                LoadingIndicator {
                    objectName: "organizationsLoading"
                    visible: organizations.loading && organizations.organizations.length === 0
                    text: "Loading…"
                }
                Label {
                    objectName: "organizationsEmpty"
                    Layout.fillWidth: true
                    visible: !organizations.loading && organizations.organizations.length === 0
                    text: "No organisations yet. Create one above."
                    color: Theme.textMuted
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                }
                Repeater {
                    model: organizations.organizations

                    delegate: OrganizationRow {
                        Layout.fillWidth: true
                        controller: organizations
                    }
                }

                Label {
                    Layout.fillWidth: true
                    Layout.topMargin: 10
                    text: "VIRTUAL MACHINE ASSIGNMENT"
                    color: Theme.textMuted
                    font.pixelSize: Theme.fontSizeCaption
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.6
                }
                Label {
                    objectName: "machinesEmpty"
                    Layout.fillWidth: true
                    visible: !organizations.loading && organizations.machines.length === 0
                    text: "No virtual machines."
                    color: Theme.textMuted
                }
                Repeater {
                    model: organizations.machines

                    delegate: RowLayout {
                        id: machineRow
                        required property var modelData

                        objectName: "machineRow:" + modelData.id
                        Layout.fillWidth: true
                        spacing: 12

                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                objectName: "machineName"
                                Layout.fillWidth: true
                                text: machineRow.modelData.name
                                font.weight: Font.Medium
                            }
                            Label {
                                objectName: "machinePlacement"
                                Layout.fillWidth: true
                                text: machineRow.modelData.placementText
                                color: Theme.textMuted
                                font.pixelSize: Theme.fontSizeSmall
                            }
                        }
                        SelectField {
                            objectName: "machineOrganization"
                            Layout.preferredWidth: 200
                            accessibleName: "Organisation of " + machineRow.modelData.name
                            model: organizations.placementChoices
                            textRole: "text"
                            valueRole: "value"
                            enabled: !organizations.busy
                            // Follows the value once the entries are there.
                            currentIndex: count > 0
                                          ? Math.max(0, indexOfValue(machineRow.modelData.organizationId))
                                          : -1
                            onActivated: organizations.place(machineRow.modelData.id, currentValue)
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            Button {
                objectName: "organizationsDone"
                text: "Done"
                onClicked: root.close()
            }
        }
    }
}
