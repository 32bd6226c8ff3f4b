import QtQuick
import Orvinta

// "Send Log to Developers": uploads the diagnostic report ("Sending…", then "Sent" for three seconds); a failed
// upload shows its text in red under the button until the next press. The button's place never moves: only the
// button makes the item's width, and the failure text, centred under it (or starting at its left edge with
// `failureAlignment` Qt.AlignLeft), wraps at `maximumTextWidth`.
Item {
    id: root

    property DiagnosticReports reports
    // The failure text wraps at this width (the space the caller can give it).
    property real maximumTextWidth: 300
    property int failureAlignment: Qt.AlignHCenter
    readonly property alias model: model

    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight + (failure.visible ? 4 + failure.height : 0)

    SendReportButtonModel {
        id: model
        reports: root.reports
    }

    AppButton {
        id: button
        objectName: "sendReport"
        text: model.title
        symbol: model.symbol
        enabled: model.enabled
        font.pixelSize: Theme.footnote
        onClicked: model.send()
    }

    Text {
        id: failure
        objectName: "sendReportFailure"
        visible: model.hasFailure
        y: button.height + 4
        x: root.failureAlignment === Qt.AlignLeft ? 0 : (button.width - width) / 2
        width: Math.min(implicitWidth, root.maximumTextWidth)
        text: model.failure
        textFormat: Text.PlainText
        font.pixelSize: Theme.footnote
        color: Theme.red
        wrapMode: Text.Wrap
        horizontalAlignment: root.failureAlignment === Qt.AlignLeft ? Text.AlignLeft : Text.AlignHCenter
    }
}
