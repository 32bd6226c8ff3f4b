import QtQuick
import Orvinta

// One text of the subtitle bubble, drawn as its SubtitleText says: hidden while empty, centred, wrapped to its
// line limit, shrinking first when it may. A text that still takes more lines shows its end after "…": the
// newest words of a line being spoken stay on screen.
Text {
    id: root

    property subtitleText line
    // The widest the text may be; it is narrower when the text is short.
    property real maximumWidth: 0

    readonly property int fittedPixelSize: line.minimumScale < 1
                                           ? TextFit.fittedPixelSize(line.text, Qt.font({
                                                 pixelSize: line.pixelSize, weight: line.weight
                                             }), maximumWidth, line.maximumLines, line.minimumScale)
                                           : line.pixelSize

    visible: line.text !== ""
    text: TextFit.fittedTail(line.text, Qt.font({ pixelSize: fittedPixelSize, weight: line.weight }), maximumWidth,
                             line.maximumLines)
    width: Math.min(implicitWidth, maximumWidth)
    color: line.secondary ? Theme.secondaryText : Theme.primaryText
    font.weight: line.weight
    font.pixelSize: fittedPixelSize
    textFormat: Text.PlainText
    wrapMode: Text.Wrap
    maximumLineCount: line.maximumLines
    elide: Text.ElideRight
    horizontalAlignment: Text.AlignHCenter
}
