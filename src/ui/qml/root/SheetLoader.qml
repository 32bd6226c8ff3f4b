import QtQuick
import Orvinta

// A sheet of the main screen made the first time it is wanted, from its own file (`sheet`, given the root view
// and the application's stores): until then neither the sheet's window nor the views and modules it shows are
// loaded. Once made the sheet is kept; it makes and removes its content itself as it opens and closes.
Loader {
    id: loader

    required property url sheet
    required property bool wanted
    required property RootViewModel model
    required property AppEnvironment app

    function makeWhenWanted() {
        if (wanted && !item)
            setSource(sheet, {model: loader.model, app: loader.app})
    }

    onWantedChanged: makeWhenWanted()
    Component.onCompleted: makeWhenWanted()
}
