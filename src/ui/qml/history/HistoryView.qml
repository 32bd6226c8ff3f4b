import QtQuick
import Orvinta

// The history sheet's content (its views come with the sheet itself): made with the application's environment
// `app` each time the sheet opens (a window of 420 × 520), removed when it closes. Closing its window (for
// example `Window.window.close()`) dismisses the sheet.
Item {
    required property AppEnvironment app
}
