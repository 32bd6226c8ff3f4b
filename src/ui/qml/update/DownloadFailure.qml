import QtQuick
import Orvinta

// Why the download address did not open (no browser on this desktop); shown only then.
Text {
    required property UpdatePromptModel model

    objectName: "downloadFailure"
    visible: text !== ""
    text: model.downloadFailure
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    font.pixelSize: Theme.callout
    color: Theme.red
}
