import QtQuick
import Orvinta

// The translate screen, the main screen's body (its views come with the screen itself). The root view makes it
// with the application's environment `app` (the stores, the store of meetings, the settings, the desktop, the
// clock and the shared translation engine) and puts `toolbarItems`, when set, into the window's toolbar before
// History and Account. The screen lives exactly as long as the main screen: the required-update screen removes
// it, and its return makes a new one.
Item {
    required property AppEnvironment app

    // The screen's own toolbar items (its floating-subtitles toggle), made by the toolbar.
    property Component toolbarItems: null
}
