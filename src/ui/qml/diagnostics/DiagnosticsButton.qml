import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Orvinta

// "Copy Diagnostic Log": copies the diagnostic report to the clipboard and reads "Copied" for two seconds.
// Each button keeps its own state. `iconOnly` draws it as its symbol alone in the plain style (the error
// banner's form), with the title as its tooltip.
Item {
    id: root

    property DiagnosticReports reports
    property bool iconOnly: false
    readonly property alias model: model

    implicitWidth: loader.implicitWidth
    implicitHeight: loader.implicitHeight

    DiagnosticsButtonModel {
        id: model
        reports: root.reports
    }

    Loader {
        id: loader
        anchors.fill: parent
        sourceComponent: root.iconOnly ? plainButton : borderedButton
    }

    Component {
        id: borderedButton
        AppButton {
            objectName: "copyDiagnosticLog"
            text: model.title
            symbol: model.symbol
            font.pixelSize: Theme.footnote
            onClicked: model.copyLog()
        }
    }

    Component {
        id: plainButton
        PlainButton {
            objectName: "copyDiagnosticLog"
            text: model.title
            symbol: model.symbol
            display: T.AbstractButton.IconOnly
            ToolTip.text: qsTranslate("Orvinta", "Copy Diagnostic Log")
            ToolTip.visible: hovered
            ToolTip.delay: 600
            onClicked: model.copyLog()
        }
    }
}
