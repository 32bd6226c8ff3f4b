import QtQuick
import Orvinta

// The translate screen, the main screen's body. The root view makes it with the application's environment and
// puts `toolbarItems` (when set) into the main window's toolbar, before History and Account; the screen lives as
// long as the main screen (the required-update screen removes it).
Item {
    required property AppEnvironment app

    // The screen's own toolbar items (its floating-subtitles toggle), made by the toolbar.
    property Component toolbarItems: null
}
