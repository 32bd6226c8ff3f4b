import QtQuick
import QtQuick.Controls
import Orvinta

// "Log File": the log file could not be shown; `message` says where it is, to open by hand. Opens when `message`
// is set, closes when it is emptied; closing it (OK, Escape) reports `dismissed`.
Dialog {
    id: dialog

    required property string message
    signal dismissed()

    objectName: "logFileNotShown"
    x: Math.round((parent.width - width) / 2)
    y: Math.round((parent.height - height) / 2)
    width: Math.min(parent.width - 40, 380)
    modal: true
    title: qsTranslate("Orvinta", "Log File")
    standardButtons: Dialog.Ok
    onMessageChanged: message !== "" ? open() : close()
    Component.onCompleted: Theme.lendPalette(dialog)
    onClosed: dismissed()

    TextEdit {
        objectName: "logFileMessage"
        width: dialog.availableWidth
        text: dialog.message
        textFormat: TextEdit.PlainText
        wrapMode: TextEdit.Wrap
        readOnly: true
        selectByMouse: true
        font.pixelSize: Theme.body
        color: Theme.primaryText
    }
}
