import QtQuick
import QtQuick.Controls
import Orvinta

// An inline picker in a menu: one checkable entry per choice, the current one marked with a filled radio mark (one
// choice of several, as desktop menus draw it); choosing an entry calls `chosen` with its value. `choices` holds
// objects with a `value`, a `title` and optionally a `symbol`.
// Each entry is named `<objectPrefix>.<value>`. An entry whose value is in `unavailable` says under its title that
// it cannot be used on this computer (it can still be chosen: the setup card then says what is missing); a choice
// with a `note` says it there instead (what the choice does with the other settings of now).
AppMenu {
    id: menu

    property var choices: []
    property string current: ""
    property string objectPrefix: ""
    property var unavailable: []
    signal chosen(string value)

    Instantiator {
        model: menu.choices
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)

        AppMenuItem {
            id: entry
            required property var modelData
            // The menu goes before its entries when the view is taken down.
            objectName: menu ? menu.objectPrefix + "." + modelData.value : ""
            readonly property bool isCurrent: menu ? modelData.value === menu.current : false
            readonly property bool isUnavailable: menu ? menu.unavailable.indexOf(modelData.value) >= 0 : false
            readonly property string note: modelData.note || ""
            text: modelData.title
            symbol: modelData.symbol || ""
            labelIndent: indicator ? indicator.width + spacing : 0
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
                border.color: entry.highlighted ? entry.labelColor : entry.checked ? Theme.accent : Theme.tertiaryText

                Rectangle {
                    anchors.centerIn: parent
                    width: 6
                    height: 6
                    radius: 3
                    color: entry.highlighted ? entry.labelColor : Theme.accent
                    visible: entry.checked
                }
            }

            contentItem: Column {
                leftPadding: entry.labelIndent

                Row {
                    spacing: 6

                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: entry.symbol !== ""
                        symbol: entry.symbol
                        size: Theme.body
                        color: entry.labelColor
                    }
                    Text {
                        objectName: "menuItemText"
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.text
                        font: entry.font
                        color: entry.labelColor
                    }
                }
                Text {
                    // Named only where it shows, so that a look-up by name finds the mark that is there.
                    objectName: entry.isUnavailable ? "unavailableMark" : entry.note !== "" ? "choiceNote" : ""
                    visible: entry.isUnavailable || entry.note !== ""
                    text: entry.isUnavailable ? qsTranslate("Orvinta", "Not available on this device") : entry.note
                    // A longer note wraps: the menu opens beside a narrow window's edge.
                    width: Math.min(implicitWidth, 200)
                    wrapMode: Text.WordWrap
                    font.pixelSize: Theme.callout
                    color: entry.highlighted ? Theme.accentText : Theme.secondaryText
                }
            }
        }
    }
}
