pragma Singleton
import QtQuick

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

    // Colours.
    readonly property color primaryText: palette.windowText
    readonly property color secondaryText: withAlpha(palette.windowText, dark ? 0.6 : 0.55)
    readonly property color tertiaryText: withAlpha(palette.windowText, dark ? 0.4 : 0.35)
    readonly property color quaternary: withAlpha(palette.windowText, dark ? 0.18 : 0.12)
    readonly property color accent: palette.highlight
    readonly property color accentText: palette.highlightedText
    readonly property color green: dark ? "#3ecf72" : "#23a352"
    readonly property color red: dark ? "#ff5c55" : "#d83a34"
    readonly property color orange: dark ? "#ffa033" : "#e97e00"
    readonly property color windowBackground: palette.window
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
    // The fill of a disabled bordered button, and the label of a disabled plain button: still readable (at least
    // 3:1 against the window) but plainly not the enabled look.
    readonly property color disabledButtonFill: withAlpha(palette.windowText, 0.04)
    readonly property color disabledText: withAlpha(palette.windowText, 0.45)
}
