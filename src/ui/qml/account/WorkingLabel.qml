import QtQuick
import Orvinta

// The label of the sheet's wide buttons: a small progress indicator while `working`, then the title; centred in
// the full width of the button, 5 px above and below.
Item {
    id: root

    property string text
    property bool working: false
    property font font
    property color color: Theme.primaryText

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight + 10

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 8

        ActivityIndicator {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.working
            size: root.font.pixelSize
            color: root.color
        }

        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.text
            font: root.font
            color: root.color
        }
    }
}
