import QtQuick
import QtQuick.Controls
import Orvinta

// An entry of an AppMenu: its text (after an optional symbol) in `tint`; the entry the keyboard or the pointer is
// on is filled with the accent colour and its text turns to the accent's text colour.
MenuItem {
    id: item

    property string symbol: ""
    property color tint: Theme.primaryText
    // What the text and the symbol are drawn in now.
    readonly property color labelColor: !enabled ? Theme.disabledText : highlighted ? Theme.accentText : tint
    // Room before the label, for a check mark.
    property real labelIndent: 0

    font.pixelSize: Theme.body
    // No entry opens a submenu, and a checkable entry draws its own mark (ChoiceMenu): the style's arrow and check
    // images are not made, nor the image readers they would load.
    arrow: null
    indicator: null
    implicitHeight: Math.max(24, implicitContentHeight + topPadding + bottomPadding)

    contentItem: Row {
        leftPadding: item.labelIndent
        spacing: 6

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: item.symbol !== ""
            symbol: item.symbol
            size: Theme.body
            color: item.labelColor
        }
        Text {
            objectName: "menuItemText"
            anchors.verticalCenter: parent.verticalCenter
            text: item.text
            font: item.font
            color: item.labelColor
        }
    }

    background: Rectangle {
        implicitWidth: 180
        radius: 4
        color: item.highlighted ? Theme.accentFill : "transparent"
    }
}
