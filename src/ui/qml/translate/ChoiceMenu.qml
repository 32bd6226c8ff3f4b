import QtQuick
import QtQuick.Controls
import Orvinta

// An inline picker in a menu: one checkable entry per choice, the current one marked with a filled radio mark (one
// choice of several, as desktop menus draw it); choosing an entry calls `chosen` with its value. `choices` holds
// objects with a `value`, a `title` and optionally a `symbol`.
// Each entry is named `<objectPrefix>.<value>`.
Menu {
    id: menu

    property var choices: []
    property string current: ""
    property string objectPrefix: ""
    signal chosen(string value)

    Instantiator {
        model: menu.choices
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)

        MenuItem {
            id: entry
            required property var modelData
            // The menu goes before its entries when the view is taken down.
            objectName: menu ? menu.objectPrefix + "." + modelData.value : ""
            readonly property bool isCurrent: menu ? modelData.value === menu.current : false
            text: modelData.title
            checkable: true
            checked: isCurrent
            // A click flips the check mark by itself, which would take it off the current entry when that is the
            // one clicked: the mark shows the current choice again.
            onToggled: checked = Qt.binding(() => entry.isCurrent)
            onTriggered: menu.chosen(modelData.value)

            indicator: Rectangle {
                objectName: "radioMark"
                x: entry.leftPadding
                y: entry.topPadding + (entry.availableHeight - height) / 2
                implicitWidth: 14
                implicitHeight: 14
                radius: width / 2
                color: "transparent"
                border.width: 1
                border.color: entry.checked ? Theme.accent : Theme.tertiaryText

                Rectangle {
                    anchors.centerIn: parent
                    width: 6
                    height: 6
                    radius: 3
                    color: Theme.accent
                    visible: entry.checked
                }
            }

            contentItem: Row {
                leftPadding: entry.checkable && entry.indicator ? entry.indicator.width + entry.spacing : 0
                spacing: 6

                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: (entry.modelData.symbol || "") !== ""
                    symbol: entry.modelData.symbol || ""
                    size: Theme.body
                    color: Theme.primaryText
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: entry.text
                    font.pixelSize: Theme.body
                    color: Theme.primaryText
                }
            }
        }
    }
}
