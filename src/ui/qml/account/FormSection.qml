import QtQuick
import QtQuick.Layouts
import Orvinta

// One section of a grouped form: its rows on a rounded box, one under the other, and an optional footer text
// under the box.
ColumnLayout {
    id: section

    property string footer: ""
    default property alias rows: rowColumn.data

    spacing: 6

    Rectangle {
        Layout.fillWidth: true
        implicitHeight: rowColumn.implicitHeight + 2 * 10
        radius: 8
        color: Theme.surfaceHighlight
        border.width: 0.5
        border.color: Theme.separator

        ColumnLayout {
            id: rowColumn
            anchors.fill: parent
            anchors.margins: 10
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            spacing: 10
        }
    }

    Text {
        Layout.fillWidth: true
        Layout.leftMargin: 12
        Layout.rightMargin: 12
        visible: section.footer !== ""
        text: section.footer
        font.pixelSize: Theme.footnote
        color: Theme.secondaryText
        wrapMode: Text.Wrap
    }
}
