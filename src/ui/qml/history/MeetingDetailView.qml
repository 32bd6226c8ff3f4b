import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Orvinta

// The page of one saved meeting: its transcript from the top, its start as the title, and the share button,
// which copies the transcript or saves it as a text file.
Item {
    id: page

    required property MeetingDetailModel detail
    // Back to the list.
    signal back()

    // The share button's menu: "Copy Transcript" and "Save as Text…".
    function openShareMenu() {
        shareMenu.popup(shareButton, 0, shareButton.height)
    }

    StackView.onActivated: transcript.forceActiveFocus()

    NavigationBar {
        id: bar
        width: parent.width
        title: page.detail.title
        leading: PlainButton {
            objectName: "backButton"
            symbol: "chevron.left"
            text: qsTranslate("Orvinta", "History")
            color: Theme.accent
            onClicked: page.back()
        }
        // After "Copy Transcript" it reads "Copied" with a check mark for a moment.
        trailing: PlainButton {
            id: shareButton
            objectName: "shareButton"
            symbol: page.detail.copied ? "checkmark" : "square.and.arrow.up"
            text: page.detail.copied ? qsTranslate("Orvinta", "Copied") : qsTranslate("Orvinta", "Share")
            display: page.detail.copied ? T.AbstractButton.TextBesideIcon : T.AbstractButton.IconOnly
            color: Theme.accent
            font.pixelSize: Theme.title3
            onClicked: page.openShareMenu()
        }
    }

    Text {
        id: saveError
        objectName: "saveError"
        anchors.top: bar.bottom
        width: parent.width
        visible: text !== ""
        padding: 8
        leftPadding: 20
        rightPadding: 20
        text: page.detail.saveError
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: Theme.callout
        color: Theme.red
    }

    ListView {
        id: transcript
        objectName: "transcript"
        anchors.top: saveError.visible ? saveError.bottom : bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        model: page.detail
        clip: true
        spacing: 20
        topMargin: 20
        bottomMargin: 20
        leftMargin: 20
        rightMargin: 20
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        delegate: TranscriptRow {
            width: ListView.view.width - ListView.view.leftMargin - ListView.view.rightMargin
            isFinal: true
        }
    }

    AppMenu {
        id: shareMenu

        SymbolMenuItem {
            objectName: "copyTranscript"
            text: qsTranslate("Orvinta", "Copy Transcript")
            symbol: "doc.on.doc"
            onTriggered: page.detail.copyTranscript()
        }
        SymbolMenuItem {
            objectName: "saveAsText"
            text: qsTranslate("Orvinta", "Save as Text…")
            symbol: "square.and.arrow.down"
            enabled: !page.detail.isSaving
            onTriggered: saveDialog.open()
        }
    }

    SaveTextDialog {
        id: saveDialog
        folder: page.detail.suggestedFolder
        file: page.detail.suggestedFile
        onChosen: file => page.detail.saveTranscript(file)
    }

    Shortcut {
        sequences: [StandardKey.Back]
        onActivated: page.back()
    }
}
