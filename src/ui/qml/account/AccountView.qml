import QtQuick
import Orvinta

// The account sheet's content (its views come with the sheet itself): made with the application's environment
// `app` each time the sheet opens (a window of 420 × 560), removed when it closes, which is when a Google sign-in
// that still waits must end. Closing its window (for example `Window.window.close()`) dismisses the sheet.
Item {
    required property AppEnvironment app
}
