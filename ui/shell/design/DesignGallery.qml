import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design

// The internal page of design tokens: every shared component in every tone and state, in the
// current theme, with switches for the theme and for reduced motion. The people and figures
// on it are examples.
Flickable {
    id: root

    // Shows the dialogs open in place (for snapshots) instead of behind buttons.
    property bool previewDialogs: false

    implicitWidth: 1280
    implicitHeight: page.implicitHeight + 64
    contentWidth: width
    contentHeight: page.implicitHeight + 64
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    T.ScrollBar.vertical: ScrollBar {}

    Rectangle {
        width: root.width
        height: Math.max(root.height, root.contentHeight)
        color: Theme.window
    }

    component Swatch: ColumnLayout {
        id: swatch
        required property color fill
        required property string name
        property color outline: Theme.border
        spacing: 4

        Rectangle {
            implicitWidth: 92
            implicitHeight: 44
            radius: Theme.radiusMd
            color: swatch.fill
            border.width: 1
            border.color: swatch.outline
        }
        Label {
            text: swatch.name
            font.pixelSize: Theme.fontSizeCaption
            color: Theme.textMuted
        }
    }

    component Caption: Label {
        color: Theme.textSubtle
        font.pixelSize: Theme.fontSizeCaption
        font.weight: Font.DemiBold
        font.letterSpacing: 0.6
        font.capitalization: Font.AllUppercase
    }

    // A picture for the avatar example, as a data address like the service's.
    readonly property string _samplePicture: "data:image/svg+xml;utf8," + encodeURIComponent(
        "<svg xmlns='http://www.w3.org/2000/svg' width='96' height='96'>"
        + "<defs><linearGradient id='g' x1='0' y1='0' x2='1' y2='1'>"
        + "<stop offset='0' stop-color='#0ea5e9'/><stop offset='1' stop-color='#22c55e'/>"
        + "</linearGradient></defs><rect width='96' height='96' fill='url(#g)'/>"
        + "<circle cx='48' cy='38' r='17' fill='#fff'/><circle cx='48' cy='100' r='34' fill='#fff'/></svg>")

    ColumnLayout {
        id: page
        x: 32
        y: 32
        width: root.width - 64
        spacing: 20

        // Heading and switches.
        RowLayout {
            Layout.fillWidth: true
            spacing: 16

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    Layout.fillWidth: true
                    text: "Design tokens"
                    font.pixelSize: Theme.fontSizeHeading
                    font.weight: Font.Bold
                    Accessible.role: Accessible.Heading
                }
                Label {
                    Layout.fillWidth: true
                    text: "The shared components of the console in every tone and state."
                    color: Theme.textMuted
                }
            }
            ToggleSwitch {
                text: "Dark theme"
                checked: Theme.dark
                onToggled: Theme.dark = checked
            }
            ToggleSwitch {
                text: "Reduced motion"
                checked: Theme.reducedMotion
                onToggled: Theme.reducedMotion = checked
            }
        }

        SectionCard {
            Layout.fillWidth: true
            title: "Colours"
            subtitle: "Surfaces, text levels and the five tones"
            iconName: "palette"

            Caption { text: "Surfaces and lines" }
            Flow {
                Layout.fillWidth: true
                spacing: 12
                Swatch { fill: Theme.window; name: "window" }
                Swatch { fill: Theme.panel; name: "panel" }
                Swatch { fill: Theme.raised; name: "raised" }
                Swatch { fill: Theme.sunken; name: "sunken" }
                Swatch { fill: Theme.sidebar; name: "sidebar" }
                Swatch { fill: Theme.hover; name: "hover" }
                Swatch { fill: Theme.selected; name: "selected" }
                Swatch { fill: Theme.border; name: "border" }
                Swatch { fill: Theme.borderStrong; name: "borderStrong" }
                Swatch { fill: Theme.focusRing; name: "focusRing" }
            }

            Caption { text: "Text levels" }
            Flow {
                Layout.fillWidth: true
                spacing: 24
                Label { text: "text — primary"; color: Theme.text }
                Label { text: "textMuted — secondary"; color: Theme.textMuted }
                Label { text: "textSubtle — hints"; color: Theme.textSubtle }
                Label { text: "textDisabled — disabled"; color: Theme.textDisabled }
            }

            Caption { text: "Tones: solid, soft, text" }
            GridLayout {
                Layout.fillWidth: true
                columns: 5
                columnSpacing: 12
                rowSpacing: 12

                Repeater {
                    model: ["primary", "success", "warning", "danger", "neutral"]
                    delegate: ColumnLayout {
                        id: toneColumn
                        required property string modelData
                        readonly property ToneColors colors: Theme.tone(modelData)
                        Layout.fillWidth: true
                        spacing: 6

                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: 40
                            radius: Theme.radiusMd
                            color: toneColumn.colors.solid
                            Label {
                                anchors.centerIn: parent
                                text: toneColumn.modelData
                                color: toneColumn.colors.onSolid
                                font.weight: Font.DemiBold
                            }
                        }
                        Rectangle {
                            Layout.fillWidth: true
                            implicitHeight: 40
                            radius: Theme.radiusMd
                            color: toneColumn.colors.soft
                            border.width: 1
                            border.color: toneColumn.colors.border
                            Label {
                                anchors.centerIn: parent
                                text: "Text on soft"
                                color: toneColumn.colors.text
                                font.weight: Font.Medium
                            }
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 20

            SectionCard {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                title: "Type"
                subtitle: "Inter; sizes in pixels"
                iconName: "text_fields"

                Repeater {
                    model: [
                        { name: "Display", size: Theme.fontSizeDisplay, weight: Font.Bold },
                        { name: "Heading", size: Theme.fontSizeHeading, weight: Font.Bold },
                        { name: "Title", size: Theme.fontSizeTitle, weight: Font.DemiBold },
                        { name: "Large", size: Theme.fontSizeLarge, weight: Font.DemiBold },
                        { name: "Body", size: Theme.fontSizeBody, weight: Font.Normal },
                        { name: "Small", size: Theme.fontSizeSmall, weight: Font.Medium },
                        { name: "Caption", size: Theme.fontSizeCaption, weight: Font.Normal }
                    ]
                    delegate: RowLayout {
                        id: typeRow
                        required property var modelData
                        spacing: 16
                        Label {
                            Layout.preferredWidth: 110
                            text: typeRow.modelData.name + " · " + typeRow.modelData.size
                            color: Theme.textSubtle
                            font.pixelSize: Theme.fontSizeSmall
                        }
                        Label {
                            Layout.fillWidth: true
                            text: "Work visible. Teams stronger. 0123456789"
                            font.pixelSize: typeRow.modelData.size
                            font.weight: typeRow.modelData.weight
                        }
                    }
                }
            }

            SectionCard {
                Layout.preferredWidth: 420
                Layout.alignment: Qt.AlignTop
                title: "Spacing and radii"
                iconName: "straighten"

                Repeater {
                    model: [
                        { name: "Xs", value: Theme.spacingXs }, { name: "Sm", value: Theme.spacingSm },
                        { name: "Md", value: Theme.spacingMd }, { name: "Lg", value: Theme.spacingLg },
                        { name: "Xl", value: Theme.spacingXl }, { name: "Xxl", value: Theme.spacingXxl }
                    ]
                    delegate: RowLayout {
                        id: spaceRow
                        required property var modelData
                        spacing: 12
                        Label {
                            Layout.preferredWidth: 110
                            text: "spacing" + spaceRow.modelData.name + " · " + spaceRow.modelData.value
                            color: Theme.textSubtle
                            font.pixelSize: Theme.fontSizeSmall
                        }
                        Rectangle {
                            implicitWidth: spaceRow.modelData.value * 4
                            implicitHeight: 10
                            radius: 2
                            color: Theme.primary.solid
                        }
                    }
                }
                Flow {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    spacing: 16
                    Repeater {
                        model: [{ name: "radiusSm", value: Theme.radiusSm },
                            { name: "radiusMd", value: Theme.radiusMd },
                            { name: "radiusLg", value: Theme.radiusLg }]
                        delegate: ColumnLayout {
                            id: radiusItem
                            required property var modelData
                            spacing: 4
                            Rectangle {
                                implicitWidth: 64
                                implicitHeight: 44
                                radius: radiusItem.modelData.value
                                color: Theme.primary.soft
                                border.width: 1
                                border.color: Theme.primary.border
                            }
                            Label {
                                text: radiusItem.modelData.name + " · " + radiusItem.modelData.value
                                color: Theme.textMuted
                                font.pixelSize: Theme.fontSizeCaption
                            }
                        }
                    }
                }
            }
        }

        SectionCard {
            Layout.fillWidth: true
            title: "Buttons"
            subtitle: "Tones primary, quiet, danger and ghost; with icon, compact, disabled and busy"
            iconName: "smart_button"

            Repeater {
                model: ["primary", "quiet", "danger", "ghost"]
                delegate: RowLayout {
                    id: buttonRow
                    required property string modelData
                    spacing: 12
                    Label {
                        Layout.preferredWidth: 70
                        text: buttonRow.modelData
                        color: Theme.textSubtle
                        font.pixelSize: Theme.fontSizeSmall
                    }
                    Button { tone: buttonRow.modelData; text: "Save changes" }
                    Button { tone: buttonRow.modelData; text: "Refresh"; iconName: "refresh" }
                    Button { tone: buttonRow.modelData; text: "Compact"; compact: true }
                    Button { tone: buttonRow.modelData; text: "Disabled"; enabled: false }
                    Button { tone: buttonRow.modelData; text: "Save"; busy: true; busyText: "Saving…" }
                    Button { tone: buttonRow.modelData; iconName: "more_horiz"; Accessible.name: "More" }
                }
            }
            RowLayout {
                spacing: 12
                Label {
                    Layout.preferredWidth: 70
                    text: "outline"
                    color: Theme.textSubtle
                    font.pixelSize: Theme.fontSizeSmall
                }
                DeleteOutlineButton { text: "Delete all for employee" }
                DeleteOutlineButton { text: "Delete"; compact: true }
                DeleteOutlineButton { text: "Disabled"; enabled: false }
                IconButton { iconName: "close"; label: "Close" }
                IconButton { iconName: "delete"; label: "Delete recording"; tone: "danger" }
                IconButton { iconName: "refresh"; label: "Refresh"; enabled: false }
            }
        }

        SectionCard {
            Layout.fillWidth: true
            title: "Fields"
            subtitle: "Text, password, select and search; with errors, read-only and disabled"
            iconName: "edit_note"

            GridLayout {
                Layout.fillWidth: true
                columns: 4
                columnSpacing: 20
                rowSpacing: 16

                TextField {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    label: "FULL NAME *"
                    placeholderText: "Jordan Example"
                }
                TextField {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    label: "WORK EMAIL *"
                    text: "jordan@example.com"
                }
                TextField {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    label: "CURRENT PASSWORD"
                    placeholderText: "Enter current password"
                    echoMode: TextInput.Password
                    errorText: "Required"
                }
                TextField {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    label: "EMAIL (READ-ONLY)"
                    text: "jordan@example.com"
                    readOnly: true
                }
                PasswordField {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    label: "NEW PASSWORD"
                    placeholderText: "Min 8 characters"
                    text: "correct horse"
                }
                PasswordField {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    label: "SHOWN PASSWORD"
                    text: "correct horse"
                    revealed: true
                }
                SelectField {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    label: "SEVERITY"
                    accessibleName: "Minimum severity"
                    textRole: "text"
                    valueRole: "value"
                    model: [{ value: "", text: "Any severity" }, { value: "Low", text: "Low+" },
                        { value: "Medium", text: "Medium+" }, { value: "High", text: "High+" },
                        { value: "Critical", text: "Critical" }]
                }
                SelectField {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    label: "DEPARTMENT"
                    model: ["Engineering", "Design", "QA", "Finance"]
                    errorText: "Choose a department"
                    currentIndex: -1
                }
                SearchField {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    placeholderText: "Search VMs or employees…"
                }
                SearchField {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    placeholderText: "Search services"
                    text: "github"
                }
                SearchField {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    placeholderText: "Search (disabled)"
                    enabled: false
                }
                TextField {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    placeholderText: "Disabled"
                    enabled: false
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 20

            SectionCard {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                title: "Switches, tabs and progress"
                iconName: "toggle_on"

                Flow {
                    Layout.fillWidth: true
                    spacing: 24
                    ToggleSwitch { text: "On"; checked: true }
                    ToggleSwitch { text: "Off" }
                    ToggleSwitch { text: "Disabled"; checked: true; enabled: false }
                    ToggleSwitch { accessibleName: "Without text" }
                }
                TabStrip {
                    Layout.fillWidth: true
                    accessibleName: "Example sections"
                    currentKey: "denylist"
                    model: [{ key: "overview", label: "Overview", iconName: "dashboard" },
                        { key: "denylist", label: "Denylist", count: 12 },
                        { key: "allowlist", label: "Allowlist", count: 0 },
                        { key: "activity", label: "Activity", count: 1280 }]
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 24
                    LoadingIndicator { size: 16 }
                    LoadingIndicator { size: 24 }
                    LoadingIndicator { size: 16; text: "Loading…" }
                    LoadingIndicator { size: 16; text: "Loading administrators…"; color: Theme.textMuted }
                }
            }

            SectionCard {
                Layout.preferredWidth: 460
                Layout.alignment: Qt.AlignTop
                title: "Status badges"
                iconName: "radio_button_checked"

                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    StatusBadge { tone: "success"; text: "Connected" }
                    StatusBadge { tone: "warning"; text: "Connecting"; pulsing: true }
                    StatusBadge { tone: "warning"; text: "Reconnecting"; pulsing: true }
                    StatusBadge { tone: "neutral"; text: "Agent Stopped" }
                    StatusBadge { tone: "primary"; text: "Update Required" }
                    StatusBadge { tone: "danger"; text: "Error" }
                    StatusBadge { tone: "danger"; text: "Offline" }
                    StatusBadge { tone: "danger"; text: "LOCKED"; compact: true }
                    StatusBadge { tone: "warning"; text: "MAINT"; compact: true }
                }
            }
        }

        GridLayout {
            Layout.fillWidth: true
            columns: 4
            columnSpacing: 16

            StatCard {
                Layout.fillWidth: true
                label: "Connected VMs"
                iconName: "lan"
                tone: "success"
                value: 18
                suffix: " / 24"
                footnote: "18 of 24 online"
                trend: "75.0%"
                trendDirection: "up"
            }
            StatCard {
                Layout.fillWidth: true
                label: "People"
                iconName: "groups"
                value: 21
                footnote: "21 people monitored"
                appearDelay: 60
            }
            StatCard {
                Layout.fillWidth: true
                label: "Needs Attention"
                iconName: "error_outline"
                tone: "danger"
                value: 3
                footnote: "error / stopped / update"
                trend: "12.5%"
                trendDirection: "down"
                appearDelay: 120
            }
            StatCard {
                Layout.fillWidth: true
                label: "Uptime Rate"
                iconName: "speed"
                tone: "warning"
                value: 75
                decimals: 1
                suffix: "%"
                footnote: "online / total"
                trend: "steady"
                trendDirection: "flat"
                appearDelay: 180
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 20

            SectionCard {
                Layout.preferredWidth: 520
                Layout.alignment: Qt.AlignTop
                title: "Avatars"
                subtitle: "Initials on one of eight gradients chosen by the initials; a picture when there is one"
                iconName: "account_circle"

                Flow {
                    Layout.fillWidth: true
                    spacing: 10
                    Repeater {
                        model: ["Alex Morgan", "Bea Chen", "Carlos Diaz", "Dana Ito", "Eli Novak",
                            "Farah Qureshi", "Gus Olsen", "Hana Sato", "", "Priya"]
                        delegate: Avatar {
                            required property string modelData
                            name: modelData
                            size: 40
                        }
                    }
                    Avatar {
                        name: "Picture Example"
                        source: root._samplePicture
                        size: 40
                    }
                }
                Row {
                    spacing: 10
                    Avatar { name: "Alex Morgan"; size: 58 }
                    Avatar { name: "Alex Morgan"; size: 34 }
                    Avatar { name: "Alex Morgan"; size: 24 }
                    Avatar { name: "Picture Example"; source: root._samplePicture; size: 58 }
                }
            }

            SectionCard {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                title: "Notices"
                iconName: "campaign"

                NoticeBanner {
                    Layout.fillWidth: true
                    tone: "success"
                    text: "Deleted 12 recordings · 1.4 GB freed."
                    autoDismiss: false
                }
                NoticeBanner {
                    Layout.fillWidth: true
                    tone: "error"
                    text: "Failed to load recordings."
                    actionText: "Retry"
                }
                NoticeBanner {
                    Layout.fillWidth: true
                    tone: "info"
                    title: "Password change required"
                    text: "Open the profile menu at the bottom of the sidebar and choose Change Password."
                    autoDismiss: false
                    dismissible: false
                }
                NoticeBanner {
                    Layout.fillWidth: true
                    tone: "warning"
                    text: "Status not updating"
                }
            }
        }

        SectionCard {
            Layout.fillWidth: true
            title: "Data table"
            subtitle: "Custom cells, tinted and dimmed rows, grouping rows, loading and empty"
            iconName: "table_rows"
            actions: [
                DeleteOutlineButton { text: "Delete selected"; compact: true },
                Button { text: "Refresh"; iconName: "refresh"; compact: true }
            ]

            DataTable {
                Layout.fillWidth: true
                accessibleName: "Example machines"
                groupKey: "dept"
                footerText: "5 machines total"
                rowTone: row => row.status === "Error" ? "danger" : ""
                rowDimmed: row => row.status === "Offline"
                columns: [
                    { key: "employee", title: "Employee", fill: 2, delegate: personCell },
                    { key: "vm", title: "VM Name", fill: 1.4 },
                    { key: "status", title: "Status", width: 160, delegate: statusCell },
                    { key: "cpu", title: "CPU", width: 90, align: "right" },
                    { key: "actions", title: "", width: 110, align: "right", delegate: actionCell }
                ]
                rows: [
                    { employee: "Alex Morgan", dept: "Engineering", vm: "ENG-WS-014", status: "Connected", cpu: "34%" },
                    { employee: "Bea Chen", dept: "Engineering", vm: "ENG-WS-022", status: "Connecting", cpu: "—" },
                    { employee: "Carlos Diaz", dept: "Design", vm: "DSN-WS-003", status: "Error", cpu: "—" },
                    { employee: "Dana Ito", dept: "Design", vm: "DSN-WS-007", status: "Offline", cpu: "—" },
                    { employee: "Eli Novak", dept: "Finance", vm: "FIN-WS-001", status: "Connected", cpu: "71%" }
                ]
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 16
                DataTable {
                    Layout.fillWidth: true
                    loading: true
                    columns: [{ key: "name", title: "Name" }, { key: "email", title: "Email" }]
                }
                DataTable {
                    Layout.fillWidth: true
                    columns: [{ key: "name", title: "Name" }, { key: "email", title: "Email" }]
                    rows: []
                }
            }
        }

        SectionCard {
            Layout.fillWidth: true
            title: "Dialogs"
            subtitle: "Confirmation in the primary and danger tones, busy, and after a failure"
            iconName: "chat_bubble_outline"

            Flow {
                Layout.fillWidth: true
                spacing: 12
                Button {
                    text: "Open a confirmation"
                    onClicked: confirmDialog.open()
                }
                Button {
                    tone: "danger"
                    text: "Open a deletion that fails"
                    onClicked: failingDelete.open()
                }
            }

            Item {
                Layout.fillWidth: true
                implicitHeight: root.previewDialogs ? 330 : 0
                visible: root.previewDialogs

                Item {
                    id: previewA
                    x: 0
                    width: parent.width / 3
                    height: parent.height
                }
                Item {
                    id: previewB
                    x: parent.width / 3
                    width: parent.width / 3
                    height: parent.height
                }
                Item {
                    id: previewC
                    x: 2 * parent.width / 3
                    width: parent.width / 3
                    height: parent.height
                }
            }
        }

        SectionCard {
            Layout.fillWidth: true
            title: "List pages"
            subtitle: "Page navigator, select-all box, selection bar, background deletion, date range and the deletion confirmation"
            iconName: "view_list"

            PageNavigator {
                id: galleryPages
                Layout.fillWidth: true
                page: 10
                total: 1987
                noun: "recordings"
                onPageChosen: p => page = p
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 16

                SelectAllCheckBox {
                    id: gallerySelectAll
                    property var chosen: ["r2"]
                    label: "Select all recordings on this page"
                    text: "Select all on this page"
                    selected: chosen
                    pageIds: ["r1", "r2", "r3"]
                    onSelectionChosen: ids => chosen = ids
                }
                DateRange {
                    id: galleryRange
                    Component.onCompleted: { setFrom("2025-03-03"); setTo("2025-03-14") }
                }
                DateField {
                    label: "From"
                    date: galleryRange.from
                    maximumDate: galleryRange.to
                    onPicked: iso => galleryRange.setFrom(iso)
                }
                DateField {
                    label: "To"
                    date: galleryRange.to
                    minimumDate: galleryRange.from
                    onPicked: iso => galleryRange.setTo(iso)
                }
                Item {
                    Layout.fillWidth: true
                }
                DeleteOutlineButton {
                    text: "Delete all for employee"
                    onClicked: bulkDelete.open()
                }
            }

            DeletionProgress {
                Layout.fillWidth: true
                detailText: "· all recordings for Alex Morgan · 1,240 of 3,400 · 18.6 GB freed"
                percent: 36
            }

            SelectionBar {
                Layout.fillWidth: true
                count: gallerySelectAll.chosen.length
                noun: "recording"
                bytes: 1536 * 1024 * 1024 * gallerySelectAll.chosen.length
                onCleared: gallerySelectAll.chosen = []
                onDeleteRequested: bulkDelete.open()
            }

            Item {
                Layout.fillWidth: true
                implicitHeight: root.previewDialogs ? 520 : 0
                visible: root.previewDialogs

                Item {
                    id: previewD
                    width: parent.width / 2
                    height: parent.height
                }
                Item {
                    id: previewE
                    x: parent.width / 2
                    width: parent.width / 2
                    height: parent.height
                }
            }
        }
    }

    Component {
        id: personCell
        Row {
            required property var row
            required property var value
            required property int rowIndex
            spacing: 10
            Avatar {
                anchors.verticalCenter: parent.verticalCenter
                name: parent.value
                size: 28
            }
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: parent.value
                font.weight: Font.Medium
            }
        }
    }
    Component {
        id: statusCell
        StatusBadge {
            required property var row
            required property var value
            required property int rowIndex
            text: value
            tone: value === "Connected" ? "success" : value === "Connecting" ? "warning" : "danger"
            pulsing: value === "Connecting"
        }
    }
    Component {
        id: actionCell
        Button {
            required property var row
            required property var value
            required property int rowIndex
            compact: true
            text: "View"
            enabled: row.status === "Connected"
        }
    }

    ActionConfirmDialog {
        id: confirmDialog
        title: "Remove from the catalog"
        subject: "Example service"
        text: "Its rules are removed with it."
        confirmText: "Remove"
        busyText: "Removing…"
        action: () => new Promise(resolve => later.start(resolve))
        onDone: close()
    }

    DeleteDialog {
        id: failingDelete
        title: "Delete machine"
        subject: "ENG-WS-014 · VM-0014 · Alex Morgan"
        text: "Permanently removes this machine and its monitoring data (sessions, recordings, activity, policies). The audit trail is kept. This cannot be undone."
        confirmText: "Yes, delete permanently"
        action: () => new Promise((resolve, reject) => later.start(() => reject(new Error(""))))
    }

    // Finishes the examples' actions a moment later.
    Timer {
        id: later
        property var pending: null
        interval: 1200
        function start(callback) {
            pending = callback
            restart()
        }
        onTriggered: {
            const callback = pending
            pending = null
            if (typeof callback === "function")
                callback()
        }
    }

    ActionConfirmDialog {
        parent: previewA
        visible: root.previewDialogs
        modal: false
        dim: false
        closePolicy: T.Popup.NoAutoClose
        title: "Turn on enforcement"
        subject: "Organization policy"
        text: "Machines start applying the rules at their next check-in."
        confirmText: "Turn on"
    }
    DeleteDialog {
        parent: previewB
        visible: root.previewDialogs
        modal: false
        dim: false
        closePolicy: T.Popup.NoAutoClose
        title: "Delete employee"
        subject: "Alex Morgan · alex@example.com"
        text: "Permanently removes this portal login and the employee's support conversation."
        confirmText: "Yes, delete permanently"
        onOpened: busy = true
    }
    DeleteDialog {
        parent: previewC
        visible: root.previewDialogs
        modal: false
        dim: false
        closePolicy: T.Popup.NoAutoClose
        title: "Delete machine"
        subject: "DSN-WS-003 · VM-0003"
        text: "Permanently removes this machine and its monitoring data."
        confirmText: "Yes, delete permanently"
        onOpened: fail("")
    }

    DeletionConfirmDialog {
        id: bulkDelete
        title: "Delete all recordings for Alex Morgan"
        facts: [{ label: "Recordings", value: "240" }, { label: "Employee", value: "Alex Morgan" },
                { label: "Storage freed", value: "18.6 GB" }]
        text: "All 240 recordings and their video files are permanently deleted. This cannot be undone. Recordings uploaded after you opened this dialog are not included." + ListPage.backgroundSentence(240)
        confirmText: "Delete 240 " + ListPage.countedNoun(240, "recording")
        typedConfirmation: ListPage.confirmationText(240)
        action: () => new Promise(resolve => later.start(resolve))
        onDeleted: close()
    }
    DeletionConfirmDialog {
        parent: previewD
        visible: root.previewDialogs
        modal: false
        dim: false
        closePolicy: T.Popup.NoAutoClose
        title: "Delete recording"
        facts: [{ label: "Recording", value: "3/4/2025, 9:41 AM" }, { label: "Employee", value: "Alex Morgan" },
                { label: "Length", value: "5m 0s" }, { label: "Storage freed", value: "48 MB" }]
        text: "The recording and its video file are permanently deleted. This cannot be undone, and the deletion is recorded in the audit log."
        confirmText: "Delete recording"
    }
    DeletionConfirmDialog {
        parent: previewE
        visible: root.previewDialogs
        modal: false
        dim: false
        closePolicy: T.Popup.NoAutoClose
        title: "Delete 30 selected recordings"
        facts: [{ label: "Recordings", value: "30" }, { label: "Employee", value: "Alex Morgan" },
                { label: "Storage freed", value: "1.4 GB" }]
        text: "All 30 recordings and their video files are permanently deleted. This cannot be undone. Recordings uploaded after you opened this dialog are not included."
        confirmText: "Delete 30 recordings"
        typedConfirmation: "30"
        onOpened: fail("The selection changed. Review it and confirm again.")
    }
}
