pragma Singleton
import QtQuick
import Orvinta

// The text styles and colours every screen uses. Sizes are pixel sizes; colours follow the desktop's palette
// (light or dark) so the application looks at home on the user's desktop.
QtObject {
    id: theme

    // Text styles.
    readonly property int largeTitle: 26
    readonly property int title2: 17
    readonly property int title3: 15
    readonly property int headline: 13
    readonly property int headlineWeight: Font.Bold
    readonly property int body: 13
    readonly property int callout: 12
    readonly property int subheadline: 11
    readonly property int footnote: 10
    readonly property int caption: 10

    // The platform's default padding and spacing where a screen asks for "the default amount".
    readonly property int defaultPadding: 16
    readonly property int defaultSpacing: 8

    readonly property SystemPalette palette: SystemPalette { colorGroup: SystemPalette.Active }
    readonly property bool dark: palette.window.hslLightness < 0.5

    // Qt Quick Controls' own parts (a Dialog, Qt's own file dialog) take their colours from the style's palette,
    // which stays light whatever the application's palette is: `lendPalette` gives a control (and what it holds)
    // the application's colours, and keeps them when the desktop changes between light and dark.
    readonly property var paletteRoles: ["window", "windowText", "base", "alternateBase", "text", "button",
                                         "buttonText", "highlight", "highlightedText", "light", "midlight", "mid",
                                         "dark", "shadow", "placeholderText"]
    function lendPalette(control) {
        if (!control || !control.palette)
            return
        for (const role of paletteRoles)
            control.palette[role] = Qt.binding(() => theme.palette[role])
    }

    function withAlpha(colour, alpha) {
        return Qt.rgba(colour.r, colour.g, colour.b, alpha)
    }

    // A text of a line still being spoken: lighter than `colour`, as light as still reads.
    function beingSpoken(colour) {
        return Contrast.readableAlpha(withAlpha(colour, colour.a * 0.7), textBackdrop, textContrast)
    }

    // Colours. Each text colour is chosen to read at 4.5:1, and each symbol and disabled label at 3:1, on the
    // window and on every shade drawn on it, whatever palette the desktop gives: the desktop's own colours, made
    // stronger (lighter or darker, its hue kept) where they would not read, as a dark scheme's dark highlight on
    // its dark window.
    readonly property color windowBackground: palette.window
    // The shades text stands on besides the window: the setup card's rows and the text fields (a little towards
    // the text colour), and a chosen row of a list (a tint of the accent). `textBackdrop` is the one of them on
    // which text stands out least.
    readonly property color shade: Contrast.over(withAlpha(palette.windowText, dark ? 0.09 : 0.06), palette.window)
    readonly property color chosenRow: Contrast.over(withAlpha(palette.highlight, dark ? 0.2 : 0.16), palette.window)
    readonly property color textBackdrop: Contrast.ratio(shade, palette.windowText) < Contrast.ratio(chosenRow, palette.windowText)
                                          ? shade : chosenRow
    readonly property real textContrast: 4.6
    readonly property real symbolContrast: 3.1

    readonly property color primaryText: palette.windowText
    readonly property color secondaryText: Contrast.readableAlpha(withAlpha(palette.windowText, dark ? 0.6 : 0.55),
                                                                  textBackdrop, textContrast)
    readonly property color tertiaryText: Contrast.readableAlpha(withAlpha(palette.windowText, dark ? 0.4 : 0.35),
                                                                 textBackdrop, textContrast)
    readonly property color quaternary: withAlpha(palette.windowText, dark ? 0.18 : 0.12)
    // The accent as text and symbols (Done, "‹ History", Share, the user's own lines, a focus ring).
    readonly property color accent: Contrast.readable(palette.highlight, textBackdrop, textContrast)
    // The accent as a fill under `accentText` (Start, the entry of a menu the pointer is on, selected text).
    readonly property color accentFill: Contrast.readable(palette.highlight, palette.highlightedText, textContrast)
    readonly property color accentText: palette.highlightedText
    readonly property color green: Contrast.readable(dark ? "#3ecf72" : "#23a352", textBackdrop, textContrast)
    readonly property color red: Contrast.readable(dark ? "#ff5c55" : "#d83a34", textBackdrop, textContrast)
    // Red as the label of a bordered button (Sign Out), on the button's fill over a shade.
    readonly property color redOnButton: Contrast.readable(red, Contrast.over(buttonFill, shade), textContrast)
    // Red as a fill under `accentText` (Stop).
    readonly property color redFill: Contrast.readable(dark ? "#ff5c55" : "#d83a34", palette.highlightedText,
                                                       textContrast)
    readonly property color orange: Contrast.readable(dark ? "#ffa033" : "#e97e00", textBackdrop, symbolContrast)
    readonly property color separator: withAlpha(palette.windowText, dark ? 0.16 : 0.12)

    // The background of menus: a little lighter than the window, so a menu stands out from what it covers.
    readonly property color menuBackground: Qt.tint(palette.window, Qt.rgba(1, 1, 1, dark ? 0.07 : 0.6))

    // The translucent surface behind cards, banners, bars and bubbles, with its hairline outline.
    readonly property color surface: withAlpha(palette.window, dark ? 0.88 : 0.9)
    readonly property color surfaceHighlight: withAlpha(palette.windowText, 0.06)
    readonly property color surfacePressed: withAlpha(palette.windowText, 0.12)
    readonly property color surfaceOutline: withAlpha(palette.windowText, 0.08)
    // The fill of a bordered (not prominent) button.
    readonly property color buttonFill: withAlpha(palette.windowText, dark ? 0.16 : 0.08)
    // The fill of a disabled bordered button, and the label of a disabled control: still readable (at least 3:1
    // against the window and its shades) but plainly not the enabled look.
    readonly property color disabledButtonFill: withAlpha(palette.windowText, 0.04)
    readonly property color disabledText: Contrast.readableAlpha(withAlpha(palette.windowText, 0.45), textBackdrop,
                                                                 symbolContrast)
}
