import QtQuick
import QtQuick.Layouts
import Orvinta

// The screen that replaces the main screen while this version may no longer be used: the download (also on
// Return) and "Check Again", disabled with a small progress indicator while its check runs.
Rectangle {
    id: view
    objectName: "requiredUpdateView"

    required property RequiredUpdateModel model

    color: Theme.windowBackground

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        // At most 380 wide with 32 of space on every side.
        width: Math.min(view.width, 380) - 64
        spacing: 18

        Icon {
            Layout.alignment: Qt.AlignHCenter
            symbol: "arrow.down.circle"
            size: 52
            color: Theme.accent
        }

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 8

            Text {
                Layout.fillWidth: true
                text: qsTranslate("Orvinta", "Update Required")
                font.pixelSize: Theme.title2
                font.weight: Font.DemiBold
                color: Theme.primaryText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
            Text {
                Layout.fillWidth: true
                text: qsTranslate("Orvinta", "This version of Orvinta is no longer supported. Install version %1 to keep using the app. Your meetings on this device are kept.").arg(view.model.latestVersion)
                font.pixelSize: Theme.callout
                color: Theme.secondaryText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
            }
        }

        AppButton {
            objectName: "downloadButton"
            Layout.alignment: Qt.AlignHCenter
            text: qsTranslate("Orvinta", "Download Update")
            prominent: true
            capsule: true
            font.pixelSize: Theme.headline
            font.weight: Theme.headlineWeight
            labelHorizontalPadding: 14
            labelVerticalPadding: 6
            onClicked: view.model.openDownload()
        }

        DownloadFailure {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            model: view.model
        }

        PlainButton {
            id: checkAgain
            objectName: "checkAgainButton"
            Layout.alignment: Qt.AlignHCenter
            text: qsTranslate("Orvinta", "Check Again")
            font.pixelSize: Theme.footnote
            enabled: !view.model.isChecking
            onClicked: view.model.checkAgain()

            contentItem: Row {
                spacing: 6

                ActivityIndicator {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: view.model.isChecking
                    size: 12
                    color: checkAgain.enabled ? checkAgain.color : Theme.disabledText
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: checkAgain.text
                    font: checkAgain.font
                    color: checkAgain.enabled ? checkAgain.color : Theme.disabledText
                }
            }
        }
    }

    // The download is the screen's default action.
    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: view.model.openDownload()
    }
}
