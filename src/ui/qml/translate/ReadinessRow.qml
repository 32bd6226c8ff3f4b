import QtQuick
import Orvinta

// One requirement of the setup card: its symbol, title and detail, and at the right what its state offers (a
// progress indicator, a check mark, a download or retry button, or a minus for a language this device cannot
// use).
Item {
    id: root

    required property int index
    required property string symbol
    required property string title
    required property string detail
    required property int accessory
    required property real fraction
    required property string buttonTitle
    required property ReadinessCardModel card

    implicitHeight: Math.max(texts.height, accessories.height) + 20

    Icon {
        id: kindSymbol
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: 28
        symbol: root.symbol
        size: Theme.body
        color: Theme.secondaryText
    }

    Column {
        id: texts
        anchors.left: kindSymbol.right
        anchors.leftMargin: 12
        // At least 8 px of space before the accessory.
        anchors.right: accessories.left
        anchors.rightMargin: 12 + 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            objectName: "readinessTitle." + root.index
            width: parent.width
            text: root.title
            wrapMode: Text.Wrap
            font.pixelSize: Theme.body
            color: Theme.primaryText
        }
        Text {
            objectName: "readinessDetail." + root.index
            width: parent.width
            text: root.detail
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: Theme.footnote
            color: Theme.secondaryText
        }
    }

    Item {
        id: accessories
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: childrenRect.width
        height: childrenRect.height

        ActivityIndicator {
            objectName: "readinessSpinner." + root.index
            visible: root.accessory === ReadinessCardModel.Spinner
            size: 16
        }
        Icon {
            visible: root.accessory === ReadinessCardModel.Installed
            symbol: "checkmark.circle.fill"
            size: Theme.body
            color: Theme.green
            Accessible.ignored: false
            Accessible.name: qsTranslate("Orvinta", "Installed")
        }
        ProgressCircle {
            visible: root.accessory === ReadinessCardModel.Progress
            fraction: root.fraction
            size: 14
        }
        Icon {
            visible: root.accessory === ReadinessCardModel.Unavailable
            symbol: "minus.circle"
            size: Theme.body
            color: Theme.secondaryText
        }
        AppButton {
            objectName: "readinessButton." + root.index
            visible: root.buttonTitle !== ""
            text: root.buttonTitle
            capsule: true
            font.pixelSize: Theme.callout
            horizontalPadding: 8
            verticalPadding: 2
            enabled: root.card.buttonsEnabled
            onClicked: root.card.download(root.index)
        }
    }
}
