import QtQuick
import Orvinta

// One symbol, drawn as a glyph of the icon font. `symbol` is a name of the icon table (ui::Icons); `size` is the
// pixel size of the text style the symbol stands for, so an icon beside body text uses Theme.body.
Text {
    id: root

    property string symbol
    property real size: Theme.body

    text: Icons.glyph(symbol)
    font.family: Icons.fontFamily
    // The font's glyphs sit in a square a little larger than a letter: scale so that the symbol reads at the
    // weight of text in the same style.
    font.pixelSize: Math.round(size * 1.3)
    color: Theme.primaryText
    textFormat: Text.PlainText
    verticalAlignment: Text.AlignVCenter
    horizontalAlignment: Text.AlignHCenter
    Accessible.ignored: true
}
