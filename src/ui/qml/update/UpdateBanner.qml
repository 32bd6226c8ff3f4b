import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import Orvinta

// The slim banner of an optional update: the version text takes the free width, so Download and Dismiss stand at
// the trailing edge.
Item {
    id: banner

    required property UpdateBannerModel model

    implicitWidth: column.implicitWidth + 24
    implicitHeight: column.implicitHeight + 16

    GlassSurface {
        anchors.fill: parent
        shape: GlassSurface.RoundedRectangle
        cornerRadius: 14
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 6

        RowLayout {
            id: row
            Layout.fillWidth: true
            spacing: 10

            Icon {
                symbol: "arrow.down.circle.fill"
                size: Theme.body
                color: Theme.accent
            }
            Text {
                Layout.fillWidth: true
                text: qsTranslate("Orvinta", "Version %1 is available.").arg(banner.model.latestVersion)
                font.pixelSize: Theme.callout
                color: Theme.primaryText
                horizontalAlignment: Text.AlignLeft
                wrapMode: Text.Wrap
            }
            AppButton {
                objectName: "downloadButton"
                text: qsTranslate("Orvinta", "Download")
                font.pixelSize: Theme.callout
                font.weight: Font.Medium
                onClicked: banner.model.openDownload()
            }
            PlainButton {
                objectName: "dismissButton"
                text: qsTranslate("Orvinta", "Dismiss")
                symbol: "xmark"
                display: T.AbstractButton.IconOnly
                onClicked: banner.model.dismiss()
            }
        }

        DownloadFailure {
            Layout.fillWidth: true
            model: banner.model
        }
    }
}
