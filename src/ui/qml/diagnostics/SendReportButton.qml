import QtQuick
import Orvinta

// "Send Log to Developers": uploads the diagnostic report ("Sending…", then "Sent" for three seconds); a failed
// upload shows its text in red under the button until the next press.
Column {
    id: root

    property DiagnosticReports reports
    // The failure text wraps at this width (the space the caller can give it).
    property real maximumTextWidth: 300
    readonly property alias model: model

    spacing: 4

    SendReportButtonModel {
        id: model
        reports: root.reports
    }

    AppButton {
        objectName: "sendReport"
        anchors.horizontalCenter: parent.horizontalCenter
        text: model.title
        symbol: model.symbol
        enabled: model.enabled
        font.pixelSize: Theme.footnote
        onClicked: model.send()
    }

    Text {
        objectName: "sendReportFailure"
        visible: model.hasFailure
        width: Math.min(implicitWidth, root.maximumTextWidth)
        anchors.horizontalCenter: parent.horizontalCenter
        text: model.failure
        textFormat: Text.PlainText
        font.pixelSize: Theme.footnote
        color: Theme.red
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
    }
}
