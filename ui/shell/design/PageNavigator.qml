import QtQuick
import VeltraTeam.Design

// Pages through a long list: "Previous", a button per listed page ("…" between pages that are
// not neighbours), "Next", and at the right "{first}–{last} of {total} {noun} · page {n} of
// {pages}". Hidden while everything fits on one page. Choosing the current page, one out of
// range or any page while busy does nothing; the owner sets `page` when it takes the choice.
// Tab reaches each button; Space or Enter presses it.
//
//     PageNavigator {
//         page: panel.page; pageSize: 100; total: panel.totalCount; noun: "recordings"
//         busy: panel.loading; position: "top"
//         onPageChosen: p => panel.page = p
//     }
Item {
    id: root

    property int page: 1
    property int pageSize: 100
    property real total: 0
    // Plural noun of the listed items ("recordings").
    property string noun
    property bool busy: false
    // "top" or "bottom": only the accessible name tells the two navigators of a list apart.
    property string position: "top"

    readonly property int pages: ListPage.pageCount(total, pageSize)

    signal pageChosen(int page)

    function choose(target) {
        if (ListPage.canChoose(target, page, pages, busy))
            pageChosen(target)
    }

    visible: ListPage.navigatorShown(total, pageSize)
    implicitWidth: buttons.implicitWidth + 16 + rangeLabel.implicitWidth
    implicitHeight: buttons.implicitHeight

    Accessible.role: Accessible.PageTabList
    Accessible.name: noun + " pages (" + position + ")"

    // A Row, not a layout: the page buttons change with every page, also while the navigator is
    // hidden, and Qt 6.4's layouts can keep a destroyed button of a Repeater they hold.
    Row {
        id: buttons
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4

        Button {
            objectName: "pagePrevious"
            compact: true
            tone: "quiet"
            text: "Previous"
            enabled: root.page > 1 && !root.busy
            onClicked: root.choose(root.page - 1)
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
        }

        Repeater {
            model: ListPage.pageItems(root.page, root.pages)

            delegate: Item {
                id: entry
                required property var modelData
                readonly property bool gap: modelData.kind === "gap"
                implicitWidth: gap ? gapLabel.implicitWidth : pageButton.implicitWidth
                implicitHeight: pageButton.implicitHeight

                Label {
                    id: gapLabel
                    objectName: "pageGap"
                    anchors.centerIn: parent
                    visible: entry.gap
                    text: "…"
                    color: Theme.textMuted
                    leftPadding: 4
                    rightPadding: 4
                }
                Button {
                    id: pageButton
                    objectName: "pageButton"
                    readonly property int number: entry.gap ? 0 : entry.modelData.page
                    readonly property bool current: !entry.gap && entry.modelData.current
                    visible: !entry.gap
                    anchors.centerIn: parent
                    compact: true
                    tone: current ? "primary" : "ghost"
                    text: String(number)
                    implicitWidth: Math.max(Theme.controlHeightSmall, implicitContentWidth + 16)
                    enabled: !root.busy || current
                    Accessible.name: "Page " + number
                    Accessible.checkable: true
                    Accessible.checked: current
                    onClicked: root.choose(number)
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                }
            }
        }

        Button {
            objectName: "pageNext"
            compact: true
            tone: "quiet"
            text: "Next"
            enabled: root.page < root.pages && !root.busy
            onClicked: root.choose(root.page + 1)
            Keys.onReturnPressed: clicked()
            Keys.onEnterPressed: clicked()
        }
    }

    Label {
        id: rangeLabel
        objectName: "pageRange"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: ListPage.rangeText(root.page, root.pageSize, root.total, root.noun)
        color: Theme.textMuted
        font.pixelSize: Theme.fontSizeSmall
    }
}
