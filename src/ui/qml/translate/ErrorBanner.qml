import QtQuick
import QtQuick.Layouts
import Orvinta

// The meeting's last error: a warning symbol, the message as it is (selectable), a button that copies the
// diagnostic log and a dismiss button.
Item {
    id: root

    property string message: ""
    property DiagnosticReports reports
    signal dismiss()

    implicitWidth: row.implicitWidth + 24
    implicitHeight: row.implicitHeight + 24

    GlassSurface {
        anchors.fill: parent
        shape: GlassSurface.RoundedRectangle
        cornerRadius: 16
    }

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.margins: 12
        spacing: 10

        Icon {
            Layout.alignment: Qt.AlignTop
            symbol: "exclamationmark.triangle.fill"
            size: Theme.callout
            color: Theme.orange
        }

        TextEdit {
            objectName: "errorMessage"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            text: root.message
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            readOnly: true
            selectByMouse: true
            font.pixelSize: Theme.callout
            color: Theme.primaryText
            selectionColor: Theme.accentFill
            selectedTextColor: Theme.accentText
        }

        DiagnosticsButton {
            Layout.alignment: Qt.AlignTop
            reports: root.reports
            iconOnly: true
        }

        PlainButton {
            objectName: "dismissErrorButton"
            Layout.alignment: Qt.AlignTop
            text: qsTranslate("Orvinta", "Dismiss")
            symbol: "xmark"
            display: PlainButton.IconOnly
            font.pixelSize: Theme.callout
            onClicked: root.dismiss()
        }
    }
}
