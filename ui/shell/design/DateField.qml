import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design

// A local day: a text field showing it in the locale's short format and a month calendar that
// opens from the calendar button (or Alt+Down in the field). Typing reads the locale's short
// format or yyyy-MM-dd when the field is left or Enter pressed; a text that is no day, or a day
// outside minimumDate…maximumDate, shows its error and keeps the last good day. Clearing the
// text picks no day. Days travel as ISO text ("2025-03-04", empty for none); the owner takes
// `picked` and sets `date` (a DateRange keeps a From/To pair in order).
//
// In the calendar: arrows move by a day or a week, Page Up / Page Down by a month, Enter or
// Space picks the day, Escape closes.
//
//     DateField { label: "From"; date: range.from; maximumDate: range.to
//                 onPicked: iso => range.setFrom(iso) }
FocusScope {
    id: root

    property string label
    property string date
    property string minimumDate
    property string maximumDate
    property string placeholderText: Dates.shortText(Dates.today())
    readonly property alias errorText: field.errorText
    readonly property alias popupOpen: popup.opened

    // The month shown in the calendar (its first day) and the day under the keyboard cursor.
    property string _month: Dates.monthOf(date)
    property string _cursor: date

    signal picked(string iso)

    function commitText() {
        const error = Dates.readError(field.text, minimumDate, maximumDate)
        if (error.length > 0) {
            field.errorText = error
            return
        }
        field.errorText = ""
        const day = Dates.readDay(field.text, minimumDate, maximumDate)
        if (day !== date)
            picked(day)
        field.text = Dates.shortText(date)
    }

    function openCalendar() {
        _month = Dates.monthOf(date)
        _cursor = date.length > 0 ? date : Dates.today()
        popup.open()
    }

    function _moveCursor(days) {
        _cursor = Dates.addDays(_cursor, days)
        _month = Dates.monthOf(_cursor)
    }

    // The cursor a month away (on day 28 at most, which every month has).
    function _moveMonth(delta) {
        _month = Dates.addMonths(_month, delta)
        _cursor = Dates.addDays(_month, Math.min(Dates.dayNumber(_cursor), 28) - 1)
    }

    function _showMonth(delta) {
        _month = Dates.addMonths(_month, delta)
    }

    function _choose(iso) {
        if (!Dates.within(iso, minimumDate, maximumDate))
            return
        field.errorText = ""
        popup.close()
        if (iso !== date)
            picked(iso)
        field.text = Dates.shortText(date)
        field.forceActiveFocus()
    }

    implicitWidth: 180
    implicitHeight: field.implicitHeight

    onDateChanged: {
        field.text = Dates.shortText(date)
        field.errorText = ""
    }
    Component.onCompleted: field.text = Dates.shortText(date)

    TextField {
        id: field
        objectName: "dateText"
        anchors.left: parent.left
        anchors.right: parent.right
        focus: true
        label: root.label
        placeholderText: root.placeholderText
        accessibleName: root.label.length > 0 ? root.label : "Date"
        trailingSpace: 28
        onAccepted: root.commitText()
        onEditingFinished: root.commitText()

        Keys.onPressed: event => {
            if (event.key === Qt.Key_Down && (event.modifiers & Qt.AltModifier)) {
                root.openCalendar()
                event.accepted = true
            }
        }

        IconButton {
            objectName: "dateCalendarButton"
            anchors.right: parent.right
            anchors.rightMargin: 4
            y: field.input.y + (field.input.height - height) / 2
            iconName: "calendar_today"
            iconSize: 16
            label: "Choose " + (root.label.length > 0 ? root.label : "a date")
            focusPolicy: Qt.TabFocus
            onClicked: popup.opened ? popup.close() : root.openCalendar()
        }
    }

    T.Popup {
        id: popup
        objectName: "datePopup"
        y: field.input.y + field.input.height + 4
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: implicitContentHeight + topPadding + bottomPadding
        padding: 12
        focus: true
        closePolicy: T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutsideParent
        onOpened: grid.forceActiveFocus()

        background: Rectangle {
            radius: Theme.radiusLg
            color: Theme.raised
            border.width: 1
            border.color: Theme.border

            ElevationShadow {}
        }

        contentItem: ColumnLayout {
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                spacing: 4

                IconButton {
                    objectName: "datePreviousMonth"
                    iconName: "chevron_left"
                    label: "Previous month"
                    onClicked: root._showMonth(-1)
                }
                Label {
                    objectName: "dateMonthTitle"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: Dates.monthTitle(root._month)
                    font.weight: Font.DemiBold
                }
                IconButton {
                    objectName: "dateNextMonth"
                    iconName: "chevron_right"
                    label: "Next month"
                    onClicked: root._showMonth(1)
                }
            }

            Grid {
                id: grid
                columns: 7
                spacing: 2
                focus: true

                Accessible.role: Accessible.Table
                Accessible.name: Dates.monthTitle(root._month)

                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Left)
                        root._moveCursor(-1)
                    else if (event.key === Qt.Key_Right)
                        root._moveCursor(1)
                    else if (event.key === Qt.Key_Up)
                        root._moveCursor(-7)
                    else if (event.key === Qt.Key_Down)
                        root._moveCursor(7)
                    else if (event.key === Qt.Key_PageUp)
                        root._moveMonth(-1)
                    else if (event.key === Qt.Key_PageDown)
                        root._moveMonth(1)
                    else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                             || event.key === Qt.Key_Space)
                        root._choose(root._cursor)
                    else
                        return
                    event.accepted = true
                }

                Repeater {
                    model: Dates.weekdayNames()
                    delegate: Label {
                        required property string modelData
                        width: 34
                        height: 24
                        horizontalAlignment: Text.AlignHCenter
                        text: modelData
                        color: Theme.textSubtle
                        font.pixelSize: Theme.fontSizeCaption
                        font.weight: Font.Medium
                    }
                }

                Repeater {
                    model: Dates.monthDays(root._month)
                    delegate: T.AbstractButton {
                        id: cell
                        required property string modelData
                        readonly property bool chosen: modelData === root.date
                        readonly property bool allowed: Dates.within(modelData, root.minimumDate,
                                                                     root.maximumDate)
                        readonly property bool cursor: modelData === root._cursor
                        readonly property bool inMonth: Dates.monthOf(modelData) === root._month
                        readonly property bool today: modelData === Dates.today()
                        objectName: "dateDay"
                        width: 34
                        height: 30
                        enabled: allowed
                        hoverEnabled: true
                        focusPolicy: Qt.NoFocus
                        Accessible.name: Dates.longText(modelData)
                        Accessible.selected: chosen
                        onClicked: root._choose(modelData)

                        contentItem: Label {
                            horizontalAlignment: Text.AlignHCenter
                            text: String(Dates.dayNumber(cell.modelData))
                            color: cell.chosen ? Theme.primary.onSolid
                                 : !cell.allowed ? Theme.textDisabled
                                 : cell.inMonth ? Theme.text : Theme.textSubtle
                            font.weight: cell.today ? Font.Bold : Font.Normal
                        }
                        background: Rectangle {
                            radius: Theme.radiusSm
                            color: cell.chosen ? Theme.primary.solid
                                 : cell.hovered && cell.allowed ? Theme.hover : "transparent"
                            border.width: cell.cursor && grid.activeFocus ? 2 : (cell.today ? 1 : 0)
                            border.color: cell.cursor && grid.activeFocus ? Theme.focusRing : Theme.border
                        }
                    }
                }
            }
        }
    }
}
