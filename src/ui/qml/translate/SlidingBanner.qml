import QtQuick
import Orvinta

// The error banner's place on the screen: it comes in from the bottom edge with a fade while `shown`, and
// leaves the same way still showing the message it had.
Item {
    id: root

    property bool shown: false
    property string message: ""
    property DiagnosticReports reports
    signal dismiss()

    // The message stays while the banner leaves.
    property string shownMessage: ""
    onMessageChanged: if (message !== "") shownMessage = message

    clip: true
    implicitHeight: banner.implicitHeight + 8

    ErrorBanner {
        id: banner
        objectName: "errorBanner"
        width: root.width
        y: 8
        visible: opacity > 0
        message: root.shownMessage
        reports: root.reports
        onDismiss: root.dismiss()
    }

    // Only showing and hiding animate; a message of another length takes its height at once.
    states: State {
        name: "hidden"
        when: !root.shown
        PropertyChanges { target: root; implicitHeight: 0 }
        PropertyChanges { target: banner; y: banner.implicitHeight + 16; opacity: 0 }
    }
    // Made hidden or shown, the banner stands still; only later changes move it.
    property bool made: false
    Component.onCompleted: {
        shownMessage = message
        made = true
    }
    transitions: Transition {
        enabled: root.made
        NumberAnimation { properties: "implicitHeight,y,opacity"; duration: 400; easing.type: Easing.OutCubic }
    }
}
