import QtQuick
import QtQuick.Templates as T
import Orvinta

// The application's button styles in the states the screens use.
Rectangle {
    width: 460
    height: 350
    color: Theme.windowBackground

    Column {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 14

        Row {
            spacing: 12
            AppButton {
                prominent: true; capsule: true; text: "Start"; symbol: "play.fill"
                font.pixelSize: Theme.headline; font.weight: Theme.headlineWeight
                labelHorizontalPadding: 10; labelVerticalPadding: 6
            }
            AppButton {
                prominent: true; capsule: true; text: "Stop"; symbol: "stop.fill"; tint: Theme.redFill
                font.pixelSize: Theme.headline; font.weight: Theme.headlineWeight
                labelHorizontalPadding: 10; labelVerticalPadding: 6
            }
            AppButton {
                prominent: true; capsule: true; text: "Download & Start"; symbol: "play.fill"; enabled: false
                font.pixelSize: Theme.headline; font.weight: Theme.headlineWeight
                labelHorizontalPadding: 10; labelVerticalPadding: 6
            }
        }

        AppButton {
            prominent: true; capsule: true; text: "Download Update"
            font.pixelSize: Theme.headline; font.weight: Theme.headlineWeight
            labelHorizontalPadding: 14; labelVerticalPadding: 6
        }

        AppButton {
            width: 340; capsule: true; text: "Continue with Google"
            font.pixelSize: Theme.body; font.weight: Font.Medium
            labelVerticalPadding: 5
        }

        Row {
            spacing: 12
            AppButton { capsule: true; text: "Download"; font.pixelSize: Theme.footnote; horizontalPadding: 8; verticalPadding: 3 }
            AppButton { capsule: true; text: "Try Again"; font.pixelSize: Theme.footnote; horizontalPadding: 8; verticalPadding: 3; enabled: false }
            AppButton { text: "Bordered" }
            AppButton { prominent: true; text: "Prominent" }
        }

        Row {
            spacing: 16
            PlainButton { text: "Dismiss"; symbol: "xmark"; display: T.AbstractButton.IconOnly }
            PlainButton { symbol: "arrow.left.arrow.right"; font.pixelSize: Theme.footnote; font.weight: Font.DemiBold; width: 30; height: 30 }
            PlainButton { text: "Check Again"; font.pixelSize: Theme.footnote }
            PlainButton { text: "Copy Diagnostic Log"; symbol: "doc.on.doc"; font.pixelSize: Theme.footnote; color: Theme.accent }
            PlainButton { text: "Check Again"; font.pixelSize: Theme.footnote; enabled: false }
        }

        // Keyboard focus, as Tab gives it.
        Row {
            spacing: 16
            AppButton {
                id: focused
                prominent: true; capsule: true; text: "Start"; symbol: "play.fill"
                font.pixelSize: Theme.headline; font.weight: Theme.headlineWeight
                labelHorizontalPadding: 10; labelVerticalPadding: 6
                Component.onCompleted: forceActiveFocus(Qt.TabFocusReason)
            }
        }
    }
}
