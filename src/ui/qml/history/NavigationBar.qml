import QtQuick
import Orvinta

// The bar above a page of a sheet: the page's title in the middle, an optional item at each end (a back button,
// "Done", a share button) and a hairline below.
Item {
    id: bar

    property string title
    property alias leading: leadingSlot.data
    property alias trailing: trailingSlot.data

    implicitHeight: 40

    Row {
        id: leadingSlot
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
    }

    Text {
        anchors.centerIn: parent
        width: Math.min(implicitWidth, bar.width - 2 * Math.max(leadingSlot.width, trailingSlot.width) - 40)
        text: bar.title
        textFormat: Text.PlainText
        font.pixelSize: Theme.headline
        font.weight: Theme.headlineWeight
        color: Theme.primaryText
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        Accessible.role: Accessible.Heading
    }

    Row {
        id: trailingSlot
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
    }

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.separator
    }
}
