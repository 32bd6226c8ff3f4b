import QtQuick
import Orvinta

// One text of the subtitle bubble, drawn as its SubtitleText says: hidden while empty, centred, wrapped to its
// line limit and cut after it, shrinking first when it may.
Text {
    id: root

    property subtitleText line
    // The widest the text may be; it is narrower when the text is short.
    property real maximumWidth: 0

    readonly property font baseFont: Qt.font({ pixelSize: line.pixelSize, weight: line.weight })

    visible: line.text !== ""
    text: line.text
    width: Math.min(implicitWidth, maximumWidth)
    color: line.secondary ? Theme.secondaryText : Theme.primaryText
    font.weight: line.weight
    font.pixelSize: line.minimumScale < 1
                    ? TextFit.fittedPixelSize(line.text, baseFont, maximumWidth, line.maximumLines,
                                              line.minimumScale)
                    : line.pixelSize
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    maximumLineCount: line.maximumLines
    elide: Text.ElideRight
    horizontalAlignment: Text.AlignHCenter
}
