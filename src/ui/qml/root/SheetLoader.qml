import QtQuick
import QtQuick.Window
import Orvinta

// A sheet of the main screen made the first time it is wanted, from its own file (`sheet`, given the root view
// and the application's stores): until then neither the sheet's window nor the views and modules it shows are
// loaded. Once made the sheet is kept; it makes and removes its content itself as it opens and closes.
// The sheet belongs to the window the loader stands in: it stays above that window, which takes no input while
// the sheet is open.
Loader {
    id: loader

    required property url sheet
    required property bool wanted
    required property RootViewModel model
    required property AppEnvironment app

    function makeWhenWanted() {
        if (wanted && !item && loader.Window.window)
            setSource(sheet, {model: loader.model, app: loader.app, transientParent: loader.Window.window})
    }

    onWantedChanged: makeWhenWanted()
    Window.onWindowChanged: makeWhenWanted()
    Component.onCompleted: makeWhenWanted()
}
