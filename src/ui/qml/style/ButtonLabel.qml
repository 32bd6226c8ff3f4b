import QtQuick
import QtQuick.Templates as T
import Orvinta

// The label of the application's buttons: a symbol and a text side by side, as `display` asks
// (T.AbstractButton.IconOnly, TextOnly or TextBesideIcon), centred in the space the button gives it.
Item {
    id: root

    property string symbol: ""
    property string text: ""
    property int display: T.AbstractButton.TextBesideIcon
    property font font
    property color color: Theme.primaryText

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5

        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.symbol !== "" && root.display !== T.AbstractButton.TextOnly
            symbol: root.symbol
            size: root.font.pixelSize
            color: root.color
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.text !== "" && root.display !== T.AbstractButton.IconOnly
            text: root.text
            font: root.font
            color: root.color
        }
    }
}
