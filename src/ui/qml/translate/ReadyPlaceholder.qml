import QtQuick
import Orvinta

// The empty centre before a meeting: "Ready When You Are" with what will happen.
Column {
    id: root

    property string description: ""

    spacing: 8

    Icon {
        anchors.horizontalCenter: parent.horizontalCenter
        symbol: "captions.bubble"
        size: 34
        color: Theme.secondaryText
    }
    Text {
        objectName: "readyTitle"
        anchors.horizontalCenter: parent.horizontalCenter
        text: qsTranslate("Orvinta", "Ready When You Are")
        font.pixelSize: Theme.title2
        font.weight: Font.Bold
        color: Theme.primaryText
    }
    Text {
        width: root.width
        text: root.description
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: Theme.callout
        color: Theme.secondaryText
    }
}
