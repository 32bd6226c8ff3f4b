import QtQuick
import QtQuick.Layouts
import Orvinta

// The translate screen in the main window's size, under a stand-in for the window's toolbar that holds the
// screen's own toolbar item.
Rectangle {
    id: scene

    required property TranslateViewModel model

    width: 460
    height: 660
    color: Theme.windowBackground

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 40
            color: Theme.windowBackground

            Text {
                anchors.left: parent.left
                anchors.leftMargin: Theme.defaultPadding
                anchors.verticalCenter: parent.verticalCenter
                text: "Orvinta"
                font.pixelSize: Theme.headline
                font.weight: Theme.headlineWeight
                color: Theme.primaryText
            }
            Loader {
                anchors.right: parent.right
                anchors.rightMargin: Theme.defaultPadding
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: screen.toolbarItems
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.separator
            }
        }

        TranslateView {
            id: screen
            Layout.fillWidth: true
            Layout.fillHeight: true
            model: scene.model
        }
    }
}
