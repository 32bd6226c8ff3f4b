import QtQuick
import QtQuick.Controls
import QtQml.Models
import Orvinta

// The first page of the history sheet: the saved meetings, newest first, or a note that there are none yet.
// A click opens a meeting; Ctrl+click and Shift+click choose several rows, the arrow keys move through them,
// Return opens one and Delete deletes the chosen rows. The list with the keys always has a current row. A row's context menu deletes that row. Pulling the list
// down, or Ctrl+R, refreshes it.
Item {
    id: page

    required property HistoryModel model
    // The user chose a meeting to read.
    signal opened(var meetingId)
    // "Done".
    signal done()

    // How far the list must be pulled down past its top to refresh when let go.
    readonly property real pullDistance: 56

    function refresh() {
        if (list.visible)
            page.model.userRefresh()
    }

    function deleteChosen() {
        let rows = selection.selectedIndexes.map(index => index.row)
        if (rows.length === 0 && list.currentIndex >= 0)
            rows = [list.currentIndex]
        if (rows.length === 0)
            return
        page.model.deleteMeetings(rows)
        // Nothing stays chosen: the next arrow key starts again from the top.
        selection.clear()
        list.currentIndex = -1
    }

    function choose(row, command) {
        list.currentIndex = row
        selection.setCurrentIndex(page.model.meetings.index(row, 0), command)
    }

    // The keyboard goes to the list whenever this page is the one shown.
    StackView.onActivated: list.forceActiveFocus()

    NavigationBar {
        id: bar
        width: parent.width
        title: qsTranslate("Orvinta", "History")
        trailing: PlainButton {
            objectName: "doneButton"
            text: qsTranslate("Orvinta", "Done")
            color: Theme.accent
            font.weight: Font.DemiBold
            onClicked: page.done()
        }
    }

    ContentUnavailable {
        objectName: "emptyState"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: page.model.isEmpty
        symbol: "clock"
        title: qsTranslate("Orvinta", "No Meetings Yet")
        description: qsTranslate("Orvinta", "Finished meetings are saved here, on this device only.")
    }

    ItemSelectionModel {
        id: selection
        model: page.model.meetings
    }

    ListView {
        id: list
        objectName: "meetingList"
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        visible: !page.model.isEmpty
        model: page.model.meetings
        clip: true
        focus: true
        activeFocusOnTab: true
        currentIndex: -1

        // Whether the keyboard (Tab) brought the focus here, so the list shows it: a click on a row gives the
        // focus without a ring, and so does the sheet's opening (the list's first focus).
        property bool focusFromPointer: false
        property bool hadFocus: false
        property bool keyboardFocus: false
        onActiveFocusChanged: {
            keyboardFocus = activeFocus && !focusFromPointer && hadFocus
            hadFocus = hadFocus || activeFocus
            takeCurrentRow()
        }
        // The list takes the keys with a current row for Return: the one it had (the meeting last opened), else
        // the first; also when its first rows come while it has the keys. (After a deletion no row is current
        // until an arrow key chooses one: a second Delete deletes nothing the user did not choose.)
        function takeCurrentRow() {
            if (activeFocus && count > 0 && (currentIndex < 0 || currentIndex >= count))
                page.choose(0, ItemSelectionModel.ClearAndSelect)
        }
        property int rowsBefore: 0
        onCountChanged: {
            if (rowsBefore === 0)
                takeCurrentRow()
            rowsBefore = count
        }
        boundsBehavior: Flickable.DragOverBounds
        Accessible.role: Accessible.List
        Accessible.name: qsTranslate("Orvinta", "History")

        ScrollBar.vertical: ScrollBar {}

        FocusRing {
            objectName: "meetingListFocusRing"
            parent: list
            anchors.margins: 2
            controlRadius: 0
            shown: list.keyboardFocus
        }

        // While a refresh the user asked for runs, a turning symbol above the first row.
        header: Item {
            width: ListView.view.width
            height: page.model.isRefreshing ? 34 : 0
            clip: true
            Behavior on height { NumberAnimation { duration: 150 } }

            Icon {
                anchors.centerIn: parent
                symbol: "arrow.triangle.2.circlepath"
                size: Theme.body
                color: Theme.secondaryText
                RotationAnimator on rotation {
                    from: 0; to: 360; duration: 900; loops: Animation.Infinite
                    running: page.model.isRefreshing
                }
            }
        }

        onDragEnded: {
            if (verticalOvershoot <= -page.pullDistance)
                page.refresh()
        }

        delegate: Rectangle {
            id: rowItem

            required property int index
            required property var meetingId
            required property string startedAt
            required property string preview
            required property string caption
            required property string badgeSymbol
            required property string badgeLabel

            // isSelected() alone is not watched: reading selectedIndexes makes the binding follow the selection.
            readonly property bool chosen: selection.selectedIndexes.length >= 0
                                           && selection.isSelected(page.model.meetings.index(index, 0))

            objectName: "meetingRow." + index
            width: ListView.view.width
            implicitHeight: row.implicitHeight + 12
            color: chosen ? Theme.chosenRow
                          : pointer.containsMouse ? Theme.surfaceHighlight : "transparent"
            Accessible.role: Accessible.ListItem
            Accessible.name: startedAt + ", " + preview

            MeetingRow {
                id: row
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: Theme.defaultPadding
                anchors.rightMargin: Theme.defaultPadding
                anchors.verticalCenter: parent.verticalCenter
                startedAt: rowItem.startedAt
                preview: rowItem.preview
                caption: rowItem.caption
                badgeSymbol: rowItem.badgeSymbol
                badgeLabel: rowItem.badgeLabel
                showsCloudState: page.model.showsCloudState
            }

            Rectangle {
                anchors.bottom: parent.bottom
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.leftMargin: Theme.defaultPadding
                height: 1
                color: Theme.separator
            }

            MouseArea {
                id: pointer
                anchors.fill: parent
                hoverEnabled: true
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onClicked: mouse => {
                    list.focusFromPointer = true
                    list.forceActiveFocus()
                    list.focusFromPointer = false
                    if (mouse.button === Qt.RightButton) {
                        rowMenu.show(rowItem.meetingId, rowItem, mouse.x, mouse.y)
                    } else if (mouse.modifiers & Qt.ControlModifier) {
                        page.choose(rowItem.index, ItemSelectionModel.Toggle)
                    } else if (mouse.modifiers & Qt.ShiftModifier && selection.hasSelection) {
                        const from = Math.min(list.currentIndex, rowItem.index)
                        const to = Math.max(list.currentIndex, rowItem.index)
                        for (let r = from; r <= to; ++r)
                            selection.select(page.model.meetings.index(r, 0), ItemSelectionModel.Select)
                        list.currentIndex = rowItem.index
                    } else {
                        page.choose(rowItem.index, ItemSelectionModel.ClearAndSelect)
                        page.opened(rowItem.meetingId)
                    }
                }
            }
        }

        Keys.onPressed: event => {
            const extend = event.modifiers & Qt.ShiftModifier
            const command = extend ? ItemSelectionModel.Select : ItemSelectionModel.ClearAndSelect
            if (event.key === Qt.Key_Down || event.key === Qt.Key_Up) {
                const step = event.key === Qt.Key_Down ? 1 : -1
                const row = Math.max(0, Math.min(count - 1, currentIndex + step))
                page.choose(row, command)
                positionViewAtIndex(row, ListView.Contain)
            } else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && currentItem) {
                page.opened(currentItem.meetingId)
            } else if (event.key === Qt.Key_Delete) {
                page.deleteChosen()
            } else if (event.key === Qt.Key_Menu && currentItem) {
                rowMenu.show(currentItem.meetingId, currentItem, 20, currentItem.height / 2)
            } else {
                return
            }
            event.accepted = true
        }
    }

    // The pull that refreshes: an arrow that turns as the list is pulled far enough.
    Icon {
        anchors.horizontalCenter: parent.horizontalCenter
        y: bar.height + Math.max(0, -list.verticalOvershoot / 2 - height / 2)
        visible: list.visible && list.verticalOvershoot < 0 && !page.model.isRefreshing
        opacity: Math.min(1, -list.verticalOvershoot / page.pullDistance)
        rotation: -list.verticalOvershoot >= page.pullDistance ? 180 : 0
        symbol: "arrow.down.circle"
        size: Theme.title3
        color: Theme.secondaryText
    }

    AppMenu {
        id: rowMenu
        property var meetingId

        function show(meetingId, item, x, y) {
            rowMenu.meetingId = meetingId
            popup(item, x, y)
        }

        SymbolMenuItem {
            objectName: "deleteMenuItem"
            text: qsTranslate("Orvinta", "Delete")
            symbol: "trash"
            tint: Theme.red
            onTriggered: page.model.deleteMeeting(rowMenu.meetingId)
        }
    }

    Shortcut {
        sequences: ["Ctrl+R", StandardKey.Refresh]
        enabled: list.visible
        onActivated: page.refresh()
    }
}
