import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import VeltraTeam.Design

// The modal that confirms an action (in the shared DialogFrame): a title with an icon and "Close", the subject and the
// explanation in a box tinted by `tone` ("primary" blue or "danger" red), an error line, and
// "Cancel" with the confirmation button.
//
// Confirming makes the dialog busy (spinner and `busyText`); while busy nothing closes it
// (close button, "Cancel", Escape, a click beside it). The action then ends one of two ways:
//
// - `action`: a function returning a promise (or anything with then(ok, failed)), or a plain
//   value for an action done at once. A fulfilled promise calls `succeed()`, a rejected one
//   or a thrown error `fail()` with its message.
//
//       ActionConfirmDialog {
//           title: "Delete policy"; subject: policy.name; text: "Its assignments …"
//           tone: "danger"; confirmText: "Delete"; busyText: "Deleting…"
//           action: () => api.deletePolicy(policy.id)
//           onDone: { close(); reload() }
//       }
//
// - no `action` (C++ controllers): handle `confirmed()`, start the work, and answer with
//   `succeed()` or `fail(message)` when it ends.
//
//       onConfirmed: controller.deletePolicy(policy.id)
//       Connections {
//           target: controller
//           function onDeleted() { dialog.succeed() }
//           function onDeleteFailed(message) { dialog.fail(message) }
//       }
//
// Deletions add (see DeletionConfirmDialog): `facts`, label/value pairs listed in the tinted
// box, with the text under the box; `typedConfirmation`, a text the user must type before the
// confirmation button is enabled (the input takes the focus); `confirmIconName`.
//
// `done()` follows success; the caller closes the dialog. Failure shows the message, or
// `fallbackErrorText` ("Action failed.") when there is none, and enables the buttons again.
// Opening clears any earlier error; answers of an earlier run are ignored.
DialogFrame {
    id: root

    property string title
    property string iconName: tone === "danger" ? "warning" : "info"
    property string tone: "primary"
    property string subject
    property string text
    property string confirmText
    property string busyText: confirmText
    property string fallbackErrorText: "Action failed."
    property var action: null
    property bool busy: false
    property string errorText
    // [{label, value}, …]: listed in the tinted box; the text then stands under the box.
    property var facts: []
    // When set, "Type {text} to confirm" and an input; confirming needs the trimmed input to
    // equal it exactly.
    property string typedConfirmation
    property string confirmIconName

    readonly property bool _hasFacts: facts && facts.length > 0
    // The facts as a flat list of grid cells: label, value, label, value…
    readonly property var _factCells: {
        const cells = []
        for (let i = 0; _hasFacts && i < facts.length; ++i)
            cells.push(String(facts[i].label), String(facts[i].value))
        return cells
    }
    readonly property bool _typing: typedConfirmation.length > 0
    readonly property bool canConfirm: !_typing
                                       || ListPage.confirmationMatches(typedInput.text, typedConfirmation)

    property int _run: 0
    readonly property ToneColors _tone: Theme.tone(tone === "danger" ? "danger" : "primary")

    // The confirmation button was pressed; the dialog is busy until succeed() or fail().
    signal confirmed()
    // The action succeeded.
    signal done()

    function confirm() {
        if (busy || !canConfirm)
            return
        busy = true
        errorText = ""
        const run = ++_run
        confirmed()
        if (typeof action !== "function")
            return
        let result
        try {
            result = action()
        } catch (error) {
            _finish(run, false, _messageOf(error))
            return
        }
        if (result && typeof result.then === "function")
            result.then(() => _finish(run, true, ""), error => _finish(run, false, _messageOf(error)))
        else
            _finish(run, true, "")
    }

    function succeed() {
        busy = false
        errorText = ""
        done()
    }

    function fail(message) {
        busy = false
        const text = message === undefined || message === null ? "" : String(message).trim()
        errorText = text.length > 0 ? text : fallbackErrorText
    }

    function _finish(run, ok, message) {
        if (run !== _run || !busy)
            return
        if (ok)
            succeed()
        else
            fail(message)
    }

    function _messageOf(error) {
        if (typeof error === "string")
            return error
        if (error && typeof error.message === "string")
            return error.message
        return ""
    }

    function _tryClose() {
        if (!busy)
            close()
    }

    width: Math.min(460, (parent ? parent.width : 460) - 32)
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 22
    closePolicy: busy ? T.Popup.NoAutoClose : (T.Popup.CloseOnEscape | T.Popup.CloseOnPressOutside)

    onAboutToShow: {
        ++_run
        busy = false
        errorText = ""
        typedInput.text = ""
    }
    onOpened: {
        if (_typing)
            typedInput.forceActiveFocus(Qt.PopupFocusReason)
        else
            (tone === "danger" ? cancelButton : confirmButton).forceActiveFocus(Qt.PopupFocusReason)
    }

    contentItem: ColumnLayout {
        spacing: 16

        Accessible.role: Accessible.Dialog
        Accessible.name: root.title

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            Rectangle {
                implicitWidth: 36
                implicitHeight: 36
                radius: 18
                color: root._tone.soft

                Icon {
                    anchors.centerIn: parent
                    name: root.iconName
                    size: 20
                    color: root._tone.text
                }
            }
            Label {
                objectName: "dialogTitle"
                Layout.fillWidth: true
                text: root.title
                wrapMode: Text.Wrap
                elide: Text.ElideNone
                font.pixelSize: Theme.fontSizeTitle
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Heading
            }
            IconButton {
                id: closeButton
                objectName: "dialogClose"
                Layout.alignment: Qt.AlignTop
                iconName: "close"
                label: "Close"
                enabled: !root.busy
                onClicked: root._tryClose()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            visible: root._hasFacts
            implicitHeight: factGrid.implicitHeight + 24
            radius: Theme.radiusMd
            color: root._tone.soft
            border.width: 1
            border.color: root._tone.border

            GridLayout {
                id: factGrid
                objectName: "dialogFacts"
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                columns: 2
                columnSpacing: 16
                rowSpacing: 6

                Repeater {
                    model: root._factCells
                    delegate: Label {
                        required property var modelData
                        required property int index
                        Layout.fillWidth: index % 2 === 1
                        text: String(modelData)
                        wrapMode: index % 2 === 1 ? Text.Wrap : Text.NoWrap
                        elide: Text.ElideNone
                        color: index % 2 === 0 ? Theme.textMuted : Theme.text
                        font.weight: index % 2 === 0 ? Font.Normal : Font.Medium
                    }
                }
            }
        }

        Label {
            objectName: "dialogBody"
            Layout.fillWidth: true
            visible: root._hasFacts && root.text.length > 0
            text: root.text
            wrapMode: Text.Wrap
            elide: Text.ElideNone
            color: Theme.textMuted
            lineHeight: 1.15
        }

        ColumnLayout {
            Layout.fillWidth: true
            visible: root._typing
            spacing: 6

            Label {
                objectName: "dialogTypePrompt"
                Layout.fillWidth: true
                text: "Type " + root.typedConfirmation + " to confirm"
                wrapMode: Text.Wrap
                elide: Text.ElideNone
                font.weight: Font.Medium
            }
            TextField {
                id: typedInput
                objectName: "dialogTypedInput"
                Layout.fillWidth: true
                accessibleName: "Type " + root.typedConfirmation + " to confirm"
                enabled: !root.busy
                inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText
                onAccepted: root.confirm()
            }
        }

        Rectangle {
            Layout.fillWidth: true
            visible: root.subject.length > 0 || (!root._hasFacts && root.text.length > 0)
            implicitHeight: box.implicitHeight + 24
            radius: Theme.radiusMd
            color: root._tone.soft
            border.width: 1
            border.color: root._tone.border

            ColumnLayout {
                id: box
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                anchors.leftMargin: 14
                anchors.rightMargin: 14
                spacing: 4

                Label {
                    objectName: "dialogSubject"
                    Layout.fillWidth: true
                    visible: root.subject.length > 0
                    text: root.subject
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                    font.weight: Font.DemiBold
                }
                Label {
                    objectName: "dialogText"
                    Layout.fillWidth: true
                    visible: !root._hasFacts && root.text.length > 0
                    text: root.text
                    wrapMode: Text.Wrap
                    elide: Text.ElideNone
                    color: Theme.textMuted
                    lineHeight: 1.15
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: root.errorText.length > 0
            spacing: 8

            Icon {
                Layout.alignment: Qt.AlignTop
                name: "error"
                size: 18
                color: Theme.danger.text
            }
            Label {
                objectName: "dialogError"
                Layout.fillWidth: true
                text: root.errorText
                wrapMode: Text.Wrap
                elide: Text.ElideNone
                color: Theme.danger.text
                Accessible.role: Accessible.AlertMessage
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 4
            spacing: 10

            Item {
                Layout.fillWidth: true
            }
            Button {
                id: cancelButton
                objectName: "dialogCancel"
                tone: "quiet"
                text: "Cancel"
                enabled: !root.busy
                onClicked: root._tryClose()
            }
            Button {
                id: confirmButton
                objectName: "dialogConfirm"
                tone: root.tone === "danger" ? "danger" : "primary"
                text: root.confirmText
                iconName: root.confirmIconName
                busyText: root.busyText
                busy: root.busy
                enabled: root.canConfirm
                onClicked: root.confirm()
            }
        }
    }
}
